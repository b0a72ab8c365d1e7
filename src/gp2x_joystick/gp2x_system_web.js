// The web home's start and end in the page (linked with --pre-js, by the
// game and by the test programs in node).
Module["preRun"] = Module["preRun"] || [];

// The page's HOME kept in the browser's IndexedDB, loaded before the game
// starts, so the chart of the last visit is there. The chart's save syncs it
// back: with ASYNCIFY, emscripten's fsync waits until the browser has it.
Module["preRun"].push(function() {
  // Only the game keeps a home (the bench and node have none to keep).
  if (typeof indexedDB === "undefined" || typeof IDBFS === "undefined") return;
  var home = ENV["HOME"] || "/home/web_user";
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

// A main that has slept (SDL_Delay, a frame's wait) returns to no one: this
// emscripten ends a program only when main returns without ever yielding.
// Its result ends the program here, as exit would: the exit handlers run
// and the page hears of it (Module.onExit).
Module["preRun"].push(function() {
  var main = Module["_main"];
  Module["_main"] = function(argc, argv) {
    var result = main(argc, argv);
    if (Asyncify.currData) {
      Asyncify.whenDone().then(function(status) {
        try {
          exit(status);
        } catch (e) {
          if (!(e instanceof ExitStatus)) throw e;
        }
      });
    }
    return result;
  };
});
