// The two pages of a card module: the group's cards, and one card with its sound.
// A page says what it is through Module.index({...}) or Module.detail({...}).
//
// The page's state is kept in document.body.dataset.state: "loading", "ready", "playing",
// "ended" or "failed", so that what the page does can be followed from outside.
(function () {
  "use strict";

  function $(id) { return document.getElementById(id); }

  function setState(state, text) {
    document.body.dataset.state = state;
    $("status").textContent = text || "";
  }

  function header(title, onBack) {
    var bar = document.createElement("header");
    var back = document.createElement("button");
    back.id = "back";
    back.className = "round-button red";
    back.textContent = "←";
    back.setAttribute("aria-label", "返回");
    back.addEventListener("click", onBack);
    var h1 = document.createElement("h1");
    h1.textContent = title;
    bar.appendChild(back);
    bar.appendChild(h1);
    document.body.insertBefore(bar, document.body.firstChild);
  }

  function notInApp() {
    setState("failed", "请在应用里打开");
  }

  window.Module = {
    // options: title, group, openCard(id) (where a tap on a card goes)
    index: function (options) {
      header(options.title, function () { Quillmoor.back(); });
      setState("loading", "正在找卡片……");
      Quillmoor.ready(function () {
        if (!Quillmoor.signedIn()) {
          setState("failed", "请先登录");
          return;
        }
        Cards.list(options.group, function (cards) {
          var grid = $("cards");
          grid.textContent = "";
          cards.forEach(function (card) {
            var tile = document.createElement("div");
            tile.className = "card";
            tile.dataset.id = card.id;
            var img = document.createElement("img");
            img.src = card.cover;
            img.alt = "";
            var name = document.createElement("div");
            name.textContent = "卡片 " + card.id;
            tile.appendChild(img);
            tile.appendChild(name);
            tile.addEventListener("click", function () { options.openCard(card.id); });
            grid.appendChild(tile);
          });
          setState("ready", cards.length ? "点一张卡片听一听" : "还没有卡片");
        }, function (text) {
          setState("failed", "出错了：" + text);
        });
      });
      setTimeout(function () { if (!Quillmoor.inApp()) { notInApp(); } }, 3000);
    },

    // options: title, group, backToIndex() (when the card was opened from the module's list)
    detail: function (options) {
      var id = Quillmoor.param("resourceId");
      var fromIndex = Quillmoor.param("from") === "index";
      var playing = "";
      header(options.title, function () {
        if (playing) {
          Quillmoor.stop(playing);
          playing = "";
        }
        if (fromIndex) {
          options.backToIndex();
        } else {
          Quillmoor.back();
        }
      });
      var play = $("play");
      var stop = $("stop");
      setState("loading", "正在找卡片……");
      Quillmoor.ready(function () {
        Cards.find(options.group, id, function (card) {
          $("cover").src = card.cover;
          $("name").textContent = "卡片 " + card.id;
          if (!card.audios.length) {
            setState("ready", "这张卡片没有声音");
            return;
          }
          play.hidden = false;
          play.onclick = function () {
            var url = card.audios[0];
            playing = url;
            play.hidden = true;
            stop.hidden = false;
            setState("playing", "听……");
            Quillmoor.play(url, function (endedUrl) {
              if (endedUrl !== playing) {
                return;
              }
              playing = "";
              play.hidden = false;
              stop.hidden = true;
              setState("ended", "真棒！");
              var star = document.createElement("div");
              star.className = "star";
              star.textContent = "★";
              $("status").appendChild(star);
            });
          };
          stop.onclick = function () {
            Quillmoor.stop(playing);
            playing = "";
            play.hidden = false;
            stop.hidden = true;
            setState("ready", "");
          };
          setState("ready", "点“听一听”");
        }, function (text) {
          setState("failed", "出错了：" + text);
        });
      });
      setTimeout(function () { if (!Quillmoor.inApp()) { notInApp(); } }, 3000);
    }
  };
})();
