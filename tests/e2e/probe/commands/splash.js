    window.bootStage = function () {};
    window.zodiRazovido = function () {};
    function outcome(promise) {
      return promise.then(function (v) { return "ok:" + JSON.stringify(v); },
                          function (e) { return "refused:" + e.message; });
    }
    Promise.all([outcome(ipc.invoke("window.title")),
                 outcome(ipc.invoke("window.internal-toggle-maximize"))]).then(function (r) {
      location.href = report + "?where=splash&title=" + encodeURIComponent(r[0]) +
          "&maximize=" + encodeURIComponent(r[1]);
    });
