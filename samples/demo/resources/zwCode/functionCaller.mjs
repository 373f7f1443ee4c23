// The only module the framework calls into: each export answers one call of the framework and
// passes it to the downloaded hub (zwCode/demoHub.js).
const hub = () => globalThis.demoHub;

export function onReady() {}
export function jSUpdate() {}
export function jSFixedUpdate() {}
export function appActiveTrue() {}
export function appBeginLoading() {}
export function appActiveFalse() {
    if (hub()) hub().stop();
}
export function appDestroy() {}

// One message body from the hub's server, as bytes.
export function returnReceiveMessage(body) {
    if (hub()) hub().onMessage(body);
}
export function returnReceiveEvent(event) {}

// The channel's events: 40 connected, 41 link lost, 43 connect failed.
export function returnFire(event, reason) {
    if (hub()) hub().onChannel(event, reason);
}
