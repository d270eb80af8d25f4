    function outcome(promise) {
      return promise.then(function (v) { return "ok:" + JSON.stringify(v); },
                          function (e) { return "refused:" + e.message; });
    }
    // Ping-pong with the remote application: leave at once, calling on the way out.
    if (params.has("hop")) {
      var hop = Number(params.get("hop"));
      location.href = report.replace("report", "") + "?hop=" + (hop + 1);
      ipc.invoke("window.title");
      return;
    }
    // The channel's round trip: a granted query, called one after another.
    if (params.has("bench")) {
      var runs = Number(params.get("bench")), times = [], began = performance.now();
      var next = function (i) {
        if (i === runs) {
          times.sort(function (a, b) { return a - b; });
          go("bench", { runs: runs, mean: (performance.now() - began) / runs,
                        median: times[runs >> 1],
                        p99: times[Math.min(runs - 1, Math.floor(runs * 0.99))] });
          return;
        }
        var start = performance.now();
        ipc.invoke("app.version").then(function () {
          times.push(performance.now() - start);
          next(i + 1);
        });
      };
      next(0);
      return;
    }
    // An embedded frame of the page's own origin: it must get no channel.
    var frame = document.body.appendChild(document.createElement("iframe"));
    var seen = {};
    var heard = new Promise(function (resolve) {
      ipc.listen("probe-echo", function (e) { resolve(e.payload); }).then(function () {
        return ipc.invoke("event.emit", { event: "probe-echo", payload: { n: 7 } });
      });
    });
    Promise.all([
      outcome(ipc.invoke("window.title")),
      outcome(ipc.invoke("app.version")),
      outcome(ipc.invoke("path.join", { paths: ["a", "b/../c"] })),
      outcome(ipc.invoke("window.inner-size")),
      outcome(ipc.invoke("image.new", { rgba: [1, 2, 3, 4], width: 1, height: 1 })
        .then(function (rid) { return ipc.invoke("image.size", { rid: rid }); })),
      outcome(ipc.invoke("window.set-size", { width: 10, height: 10 })),
      outcome(ipc.invoke("path.join", { paths: "not a list" })),
      outcome(ipc.invoke("event.emit", { event: "link-registry://opened-links", payload: [] })),
      outcome(heard.then(function (p) { return p; })),
    ]).then(function (r) {
      ["title", "version", "join", "size", "image", "setsize", "badargs", "links", "echo"]
        .forEach(function (k, i) { seen[k] = r[i]; });
      seen.frame = typeof frame.contentWindow.__CORVEL_IPC__;
      go("commands", seen);
    });
