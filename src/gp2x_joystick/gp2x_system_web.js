// The web home's start in the page (linked with --pre-js): the page's HOME
// kept in the browser's IndexedDB, loaded before the game starts, so the
// chart of the last visit is there. The chart's save syncs it back: its
// fsync waits for the browser (emscripten's fsync with ASYNCIFY).
Module["preRun"] = Module["preRun"] || [];
Module["preRun"].push(function() {
  var home = ENV["HOME"] || "/home/web_user";
  if (typeof indexedDB === "undefined") return;
  FS.mkdirTree(home);
  FS.mount(IDBFS, {}, home);
  addRunDependency("kestrin-home");
  FS.syncfs(true, function(err) {
    // A browser that keeps nothing (a private window's refusal) still plays;
    // the chart then lasts as long as the page.
    if (err) out("the browser keeps no chart here: " + err);
    removeRunDependency("kestrin-home");
  });
});
