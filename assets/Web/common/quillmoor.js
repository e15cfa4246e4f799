// The app's bridge, as every module page uses it.
//
// A page talks to the app by going to "quillmoor://" URLs; the app answers by calling
// functions of the page by name. Only one such URL is sent at a time (a second one set in
// the same moment would replace the first before the app sees it), and the app stops reading
// a URL after a "playAudio", so that command always travels alone.
(function () {
  "use strict";

  var queue = [];
  var sending = false;
  var nextName = 1;

  function sendNext() {
    if (queue.length === 0) {
      sending = false;
      return;
    }
    sending = true;
    var batch = [queue.shift()];
    while (queue.length > 0 && batch[batch.length - 1].indexOf("playAudio,") !== 0) {
      batch.push(queue.shift());
    }
    // a web view that tells frames apart gives the page a key of its own, and takes a call
    // only with it
    var key = window.wumbleBridgeKey;
    window.location.href =
      "quillmoor://" + (typeof key === "string" && key !== "" ? key + ";" : "") + batch.join(";");
    setTimeout(sendNext, 60);
  }

  function send(command) {
    queue.push(command);
    if (!sending) {
      sending = true;
      setTimeout(sendNext, 0);
    }
  }

  // A global function for the app to call back; its name is a plain identifier.
  function callbackName(prefix, fn, once) {
    var name = prefix + nextName++;
    window[name] = function () {
      if (once) {
        delete window[name];
      }
      fn.apply(null, arguments);
    };
    return name;
  }

  // A parameter text may not hold the bridge's separators.
  function clean(text) {
    return String(text).replace(/[,;:]/g, "");
  }

  var listeners = [];

  window.Quillmoor = {
    // Inside the app: the app has told the page who is signed in.
    inApp: function () {
      return window.quillmoorGame === true && typeof window.quillmoorToken === "function";
    },
    signedIn: function () {
      return Quillmoor.inApp() && window.quillmoorToken() !== "";
    },
    // Runs `fn` once the app has introduced itself (at once when it has).
    ready: function (fn) {
      if (Quillmoor.inApp()) {
        fn();
      } else {
        listeners.push(fn);
      }
    },
    serviceUrl: function (path) {
      return String(window.domainName || "").replace(/\/+$/, "") + path;
    },
    // A web-service call; done(answer) gets the service's envelope, failed(text) the reason.
    post: function (path, params, done, failed) {
      var ok = callbackName("quillmoorAnswer", function (key, answer) {
        delete window[bad];
        done(answer);
      }, true);
      var bad = callbackName("quillmoorFailure", function (key, text) {
        delete window[ok];
        if (failed) {
          failed(text);
        }
      }, true);
      var command = ["Post", Quillmoor.serviceUrl(path), ok, bad];
      Object.keys(params || {}).forEach(function (k) {
        command.push(clean(k) + ":" + clean(params[k]));
      });
      send(command.join(","));
    },
    // Plays the audio at `url`; ended(url) runs when it has played to its end.
    play: function (url, ended) {
      if (ended) {
        send("playAudio," + url + "," + callbackName("quillmoorEnded", ended, true));
      } else {
        send("playAudio," + url);
      }
    },
    stop: function (url) {
      send("stopAudio," + url);
    },
    stopAll: function () {
      send("stopAllAudio");
    },
    preload: function (url) {
      send("loadAudio," + url);
    },
    // Leaves the module.
    back: function () {
      send("stopAllAudio");
      send("back");
    },
    // A parameter of the page's address, also one given inside its route ("#/details?x=1").
    param: function (name) {
      var texts = [window.location.search, window.location.hash.split("?")[1] || ""];
      for (var i = 0; i < texts.length; ++i) {
        var found = new RegExp("[?&]?" + name + "=([^&#]*)").exec(texts[i]);
        if (found) {
          return decodeURIComponent(found[1]);
        }
      }
      return "";
    }
  };

  // The app calls this after every page has loaded.
  var earlier = window.quillmoorInit;
  window.quillmoorInit = function () {
    if (typeof earlier === "function") {
      earlier();
    }
    var waiting = listeners;
    listeners = [];
    waiting.forEach(function (fn) { fn(); });
  };
})();
