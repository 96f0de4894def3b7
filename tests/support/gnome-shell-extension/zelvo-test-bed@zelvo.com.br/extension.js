// The shell answers Eval and the Screenshot methods only in unsafe mode, which
// a looking-glass session or this extension turns on. The test bed enables it
// so that tests can read windows, the message tray and pixels back from the
// compositor itself.

function init() {
}

function enable() {
    global.context.unsafe_mode = true;
}

function disable() {
    global.context.unsafe_mode = false;
}
