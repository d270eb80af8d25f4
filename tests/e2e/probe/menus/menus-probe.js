    var heard = [];
    function outcome(promise) {
      return promise.then(function (v) { return "ok:" + JSON.stringify(v); },
                          function (e) { return e.kind + ":" + e.message; });
    }
    function item(id, extra) {
      var args = { kind: "item", id: id, text: id };
      for (var k in (extra || {})) args[k] = extra[k];
      return ipc.invoke("menu.new", args);
    }
    // Every event of the page's menus, until `count` have come; then the page reports them.
    function hear(count, extra) {
      return ipc.listen("menu://activated", function (e) {
        heard.push(e.payload.id);
        if (heard.length === count) {
          extra().then(function (seen) {
            seen.heard = JSON.stringify(heard);
            go(params.get("case"), seen);
          });
        }
      });
    }
    function answers() {
      return Promise.all([
        outcome(ipc.invoke("window.inner-size")),
        outcome(ipc.invoke("webview.internal-toggle-devtools")),
        outcome(ipc.invoke("window.activity-name")),
        outcome(ipc.invoke("menu.set-as-help-menu", { rid: 1 })),
        outcome(ipc.invoke("menu.insert", { rid: 999999, items: [], position: 0 })),
      ]).then(function (r) {
        return { inner: r[0], css: JSON.stringify([innerWidth, innerHeight, devicePixelRatio]),
                 devtools: r[1], activity: r[2], help: r[3], unknown: r[4] };
      });
    }
    // File > Save (Ctrl+S), Quiet; a click on Save and then Ctrl+S.
    function bar() {
      hear(2, answers).then(function () {
        return Promise.all([item("save", { accelerator: "CmdOrCtrl+S" }), item("quiet")]);
      }).then(function (items) {
        return ipc.invoke("menu.new", { kind: "submenu", text: "File", items: items });
      }).then(function (file) {
        return ipc.invoke("menu.new", { kind: "menu", items: [file] });
      }).then(function (menu) {
        return ipc.invoke("menu.set-as-window-menu", { rid: menu });
      });
    }
    // A menu popped up at (200, 150) in the web view once the window is shown; a click on One.
    function popup() {
      hear(1, function () { return Promise.resolve({}); }).then(function () {
        return Promise.all([item("one"), item("two")]);
      }).then(function (items) {
        return ipc.invoke("menu.new", { kind: "menu", items: items });
      }).then(function (menu) {
        var attempt = function () {
          ipc.invoke("menu.popup", { rid: menu, at: { x: 200, y: 150 } })
            .catch(function () { setTimeout(attempt, 100); });
        };
        attempt();
      });
    }
    // A tray icon "probe" with a menu of one item, Show; it reports when Show is chosen, or at
    // once when no icon could be made.
    function tray() {
      var seen = {};
      var pixels = [229, 52, 30, 255, 229, 52, 30, 255, 11, 11, 12, 255, 11, 11, 12, 255];
      hear(1, function () { return Promise.resolve(seen); }).then(function () {
        return item("show", { text: "Show" });
      }).then(function (show) {
        return Promise.all([ipc.invoke("menu.new", { kind: "menu", items: [show] }),
                            ipc.invoke("image.new", { rgba: pixels, width: 2, height: 2 })]);
      }).then(function (made) {
        return outcome(ipc.invoke("tray.new", { id: "probe", title: "Probe", menu: made[0],
                                               icon: { image: made[1] } }));
      }).then(function (made) {
        seen.made = made;
        if (made.indexOf("ok:") !== 0) go("tray", seen);
      });
    }
    ({ bar: bar, popup: popup, tray: tray })[params.get("case")]();
