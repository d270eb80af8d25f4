    var bomb = Array.from(atob(params.get("bomb") || ""),
                          function (c) { return c.charCodeAt(0); });
    function outcome(promise) {
      return promise.then(function (v) { return "ok:" + JSON.stringify(v); },
                          function (e) { return "refused:" + e.message; });
    }
    var seen = {};
    var began = performance.now();
    // The image first, then a granted query right after it: the query must still answer.
    outcome(ipc.invoke("image.from-bytes", { bytes: bomb })).then(function (r) {
      seen.bomb = r;
      seen.bomb_ms = performance.now() - began;
      return outcome(ipc.invoke("window.title"));
    }).then(function (r) {
      seen.title = r;
      seen.title_ms = performance.now() - began;
      return outcome(ipc.invoke("image.new", { width: 4294967296, height: 4294967296, rgba: [] }));
    }).then(function (r) {
      seen.wrap = r;
      go("bounds", seen);
    });
