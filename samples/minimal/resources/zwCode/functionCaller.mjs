// The only module the framework calls into: each export answers one call of the framework.
let frames = 0;

export function onReady() {
    frames = 0;
}

export function jSUpdate() {
    frames += 1;
}

export function jSFixedUpdate() {}

export function appActiveTrue() {
    console.log("appActiveTrue");
}

export function appBeginLoading() {}

export function appActiveFalse() {
    console.log("appActiveFalse after " + frames + " frames");
}

export function appDestroy() {
    console.log("appDestroy");
}

// One message body from the hub's server, as bytes.
export function returnReceiveMessage(body) {
    console.log("message of " + body.length + " bytes");
}

export function returnReceiveEvent(event) {
    console.log("event " + event);
}

// The channel's events: 40 connected, 41 link lost, 43 connect failed.
export function returnFire(event, reason) {
    console.log("channel event " + event + " " + reason);
}
