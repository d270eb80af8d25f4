    window.bootStage = function () {};
    window.zodiRazovido = function () {};
    var commands = ("menu.new menu.append menu.prepend menu.insert menu.remove menu.remove-at menu.items menu.get menu.popup menu.create-default menu.set-as-app-menu menu.set-as-window-menu menu.set-as-windows-menu menu.set-as-help-menu menu.text menu.set-text menu.is-enabled menu.set-enabled menu.set-accelerator menu.is-checked menu.set-checked menu.set-icon tray.new tray.get-by-id tray.remove-by-id tray.set-icon tray.set-menu tray.set-tooltip tray.set-title tray.set-visible tray.set-temp-dir-path tray.set-icon-as-template tray.set-menu-icon-as-template tray.set-show-menu-on-left-click").split(" ");
    Promise.all(commands.map(function (command) {
      return ipc.invoke(command, { kind: "menu", rid: 1, id: "x" }).then(
        function () { return command + " ran"; },
        function (e) { return e.kind === "refused" ? "" : command + " " + e.message; });
    })).then(function (r) {
      location.href = report + "?where=splash&calls=" + commands.length +
          "&unrefused=" + encodeURIComponent(r.filter(Boolean).join(","));
    });
