// The outside hosts of a build (config/hosts.json, or the test build's own file), read and checked
// once for every consumer: the host's header, the capability's HTTP scope and the page build. Each
// host names its origin and the allowlists that admit it; a chat host carries the answers, which the
// pages send through the host's HTTP service and may also reach themselves, so both lists must admit it.

import { readFileSync } from "node:fs";

export class HostsError extends Error {}

/** Where a host can be admitted: the page policy's directives and the HTTP service's scope. */
export const ALLOWLISTS = ["connect-src", "font-src", "img-src", "style-src", "http"];
const CHAT_ALLOWLISTS = ["connect-src", "http"];
const LIST_NAMES = { "connect-src": "the page policy's connect-src", http: "the HTTP allowlist" };

const KEY = /^[a-z][A-Za-z0-9]*$/;
const ORIGIN = /^https?:\/\/[A-Za-z0-9.-]+(:[0-9]+)?$/;
const FIELDS = ["origin", "admit", "chat"];

function fail(file, message) {
  throw new HostsError(`${file}: ${message}`);
}

function checkHost(file, key, entry) {
  if (!KEY.test(key)) fail(file, `bad host key ${JSON.stringify(key)}: expected a letter, then letters and digits`);
  const where = `host "${key}"`;
  if (typeof entry !== "object" || entry === null || Array.isArray(entry)) {
    fail(file, `${where}: expected {"origin": ..., "admit": [...]}`);
  }
  for (const name of Object.keys(entry)) {
    if (!FIELDS.includes(name)) fail(file, `${where}: unknown field "${name}"`);
  }
  if (typeof entry.origin !== "string" || !ORIGIN.test(entry.origin)) {
    fail(file, `${where}: "origin" is not an origin (scheme, host, optional port): ${JSON.stringify(entry.origin)}`);
  }
  if (!Array.isArray(entry.admit)) fail(file, `${where}: "admit" must be a list of allowlists`);
  for (const [index, list] of entry.admit.entries()) {
    if (!ALLOWLISTS.includes(list)) {
      fail(file, `${where}: unknown allowlist ${JSON.stringify(list)} (known: ${ALLOWLISTS.join(", ")})`);
    }
    if (entry.admit.indexOf(list) !== index) fail(file, `${where}: allowlist "${list}" named twice`);
  }
  if (entry.chat !== undefined && typeof entry.chat !== "boolean") fail(file, `${where}: "chat" must be true or false`);
  const chat = entry.chat === true;
  if (chat) {
    for (const list of CHAT_ALLOWLISTS) {
      if (!entry.admit.includes(list)) {
        fail(file, `${where} is a chat host but is missing from ${LIST_NAMES[list]}: add "${list}" to its "admit"`);
      }
    }
  }
  return { key, origin: entry.origin, admit: [...entry.admit], chat };
}

/** The hosts of `text` (the contents of `file`) in the file's order; throws HostsError on any fault. */
export function parseHosts(file, text) {
  let data;
  try {
    data = JSON.parse(text);
  } catch (error) {
    fail(file, error.message);
  }
  if (typeof data !== "object" || data === null || Array.isArray(data)) fail(file, "expected an object of hosts");
  const hosts = Object.entries(data).map(([key, entry]) => checkHost(file, key, entry));
  if (hosts.length === 0) fail(file, "no host");
  return hosts;
}

export function readHosts(file) {
  let text;
  try {
    text = readFileSync(file, "utf8");
  } catch (error) {
    fail(file, error.message);
  }
  return parseHosts(file, text);
}

/** The origins an allowlist admits, in the file's order. */
export function admittedBy(hosts, list) {
  return hosts.filter((host) => host.admit.includes(list)).map((host) => host.origin);
}

/** Host key → origin: what the pages read as `__OVRA_HOSTS__`. */
export function originsByKey(hosts) {
  return Object.fromEntries(hosts.map((host) => [host.key, host.origin]));
}
