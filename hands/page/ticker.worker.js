// Ticks at a steady rate from a worker, whose timers the browser does not slow down in a
// background tab the way it slows the page's own timers and stops its animation frames.
let timer = null;
onmessage = (e) => {
    clearInterval (timer);
    if (e.data > 0)
        timer = setInterval (() => postMessage (performance.now()), e.data);
};
