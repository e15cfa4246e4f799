// The cards of a card group, from the web service through the bridge.
(function () {
  "use strict";

  // the first group has endpoints of its own
  var FIRST_GROUP = "animal";

  function data(answer) {
    return answer && answer.success === true ? answer.data : null;
  }

  function fileUrl(path) {
    if (!path) {
      return "";
    }
    return /^https?:\/\//.test(path) ? path : Quillmoor.serviceUrl(path.charAt(0) === "/" ? path : "/" + path);
  }

  window.Cards = {
    fileUrl: fileUrl,

    // done([{id, rfid, cover}]); failed(text)
    list: function (group, done, failed) {
      var first = group === FIRST_GROUP;
      var path = first ? "/api/card/res/list.do" : "/api/card/app/list.do";
      Quillmoor.post(path, first ? {} : { cardType: group }, function (answer) {
        var rows = data(answer);
        if (!Array.isArray(rows)) {
          failed((answer && answer.msg) || "没有卡片");
          return;
        }
        done(rows.map(function (row) {
          return first
            ? { id: String(row.resourceId), rfid: row.rfId, cover: fileUrl(row.coverImage && row.coverImage.attUrl) }
            : { id: String(row.cardId), rfid: row.rfId, cover: fileUrl(row.iconPath) };
        }));
      }, failed);
    },

    // done(card) with the card's audio URLs in card.audios; failed(text)
    find: function (group, id, done, failed) {
      Cards.list(group, function (cards) {
        var card = cards.filter(function (c) { return c.id === String(id); })[0];
        if (!card) {
          failed("没有这张卡片");
          return;
        }
        var first = group === FIRST_GROUP;
        Quillmoor.post(first ? "/api/card/res/get.do" : "/api/card/app/get.do", { RFID: card.rfid },
          function (answer) {
            var found = data(answer);
            if (!found) {
              failed((answer && answer.msg) || "没有声音");
              return;
            }
            var files = (found.audios || []).concat(found.descAudio || []);
            if (found.pronAudio) {
              files.push(found.pronAudio);
            }
            card.audios = files.map(function (f) { return fileUrl(f.attUrl); });
            done(card);
          }, failed);
      }, failed);
    }
  };
})();
