#!/usr/bin/env node
// Expands the permission manifests and resolves the capability against them, then writes the
// C++ source that holds both: the manifests whole, and the allowed and denied command tables with
// their command and global scopes. Any fault in the data (a bad identifier, an unknown name, a
// duplicate, a cycle among sets) fails the build with one line on stderr.
//
// usage: resolve-capability.mjs --permissions DIR --capability FILE --hosts FILE --out FILE

import { readFileSync, readdirSync, writeFileSync, renameSync } from "node:fs";
import { join } from "node:path";

import { ALLOWLISTS, HostsError, admittedBy, readHosts } from "./hosts.mjs";

class DataError extends Error {}

function fail(message) {
  throw new DataError(message);
}

const IDENTIFIER = /^[a-z0-9]+(-[a-z0-9]+)*$/;
const COMMAND = /^[a-z0-9]+([_-][a-z0-9]+)*$/;
const MANIFEST_KEY = /^[a-z0-9]+(-[a-z0-9]+)*(:[a-z0-9]+(-[a-z0-9]+)*)?$/;
const WINDOW_PATTERN = /^[A-Za-z0-9_*?[\]!^-]+$/;
const PRINTABLE = /^[\x20-\x7e]*$/;

function parseArgs(argv) {
  const args = {};
  for (let i = 0; i < argv.length; i += 2) {
    const name = argv[i];
    if (!name.startsWith("--") || i + 1 >= argv.length) fail(`bad argument: ${name}`);
    args[name.slice(2)] = argv[i + 1];
  }
  for (const required of ["permissions", "capability", "hosts", "out"]) {
    if (!args[required]) fail(`missing --${required}`);
  }
  return args;
}

function readJson(path) {
  let text;
  try {
    text = readFileSync(path, "utf8");
  } catch (error) {
    fail(`${path}: ${error.message}`);
  }
  try {
    return JSON.parse(text);
  } catch (error) {
    fail(`${path}: ${error.message}`);
  }
}

function onlyFields(where, object, allowed) {
  if (typeof object !== "object" || object === null || Array.isArray(object)) {
    fail(`${where}: expected an object`);
  }
  for (const name of Object.keys(object)) {
    if (!allowed.includes(name)) fail(`${where}: unknown field "${name}"`);
  }
}

function stringList(where, value, pattern) {
  if (!Array.isArray(value)) fail(`${where}: expected a list`);
  for (const item of value) {
    if (typeof item !== "string" || !pattern.test(item)) {
      fail(`${where}: bad entry ${JSON.stringify(item)}`);
    }
  }
  return [...value];
}

function checkPrintable(where, value) {
  if (typeof value === "string") {
    if (!PRINTABLE.test(value)) fail(`${where}: non-printable text ${JSON.stringify(value)}`);
  } else if (Array.isArray(value)) {
    value.forEach((item) => checkPrintable(where, item));
  } else if (value !== null && typeof value === "object") {
    for (const [name, item] of Object.entries(value)) {
      checkPrintable(where, name);
      checkPrintable(where, item);
    }
  }
}

function scopeList(where, value) {
  if (value === undefined) return null;
  if (!Array.isArray(value)) fail(`${where}: expected a list of scope values`);
  checkPrintable(where, value);
  return value;
}

function newPermission(identifier, allow, deny, scopeAllow, scopeDeny) {
  return { identifier, allow, deny, scope: { allow: scopeAllow, deny: scopeDeny } };
}

// ---- manifests --------------------------------------------------------------------------------

function expandManifest(file, data) {
  onlyFields(file, data, ["key", "commands", "permissions", "directories", "sets", "default"]);
  if (typeof data.key !== "string" || !MANIFEST_KEY.test(data.key)) {
    fail(`${file}: bad manifest key ${JSON.stringify(data.key)}`);
  }
  const key = data.key;
  const where = `${file} (${key})`;
  const permissions = new Map();
  const sets = new Map();
  const define = (map, identifier, value) => {
    if (!IDENTIFIER.test(identifier) || identifier === "default") {
      fail(`${where}: bad identifier ${JSON.stringify(identifier)}`);
    }
    if (permissions.has(identifier) || sets.has(identifier)) {
      fail(`${where}: duplicate identifier "${identifier}"`);
    }
    map.set(identifier, value);
  };

  // Each command gives an allow/deny pair; an entry may widen what its allow permission allows.
  if (!Array.isArray(data.commands)) fail(`${where}: "commands" must be a list`);
  for (const entry of data.commands) {
    let command = entry;
    let allow = null;
    if (typeof entry === "object" && entry !== null) {
      onlyFields(`${where} command`, entry, ["command", "allow"]);
      command = entry.command;
      allow = stringList(`${where} command ${command}`, entry.allow, COMMAND);
    }
    if (typeof command !== "string" || !/^[a-z0-9]+(_[a-z0-9]+)*$/.test(command)) {
      fail(`${where}: bad command ${JSON.stringify(command)}`);
    }
    const stem = command.replaceAll("_", "-");
    define(permissions, `allow-${stem}`, newPermission(`allow-${stem}`, allow ?? [command], [], null, null));
    define(permissions, `deny-${stem}`, newPermission(`deny-${stem}`, [], [command], null, null));
  }

  for (const entry of data.permissions ?? []) {
    onlyFields(`${where} permission`, entry, ["identifier", "allow", "deny", "scope"]);
    const id = entry.identifier;
    if (typeof id !== "string") fail(`${where}: permission without identifier`);
    const scope = entry.scope ?? {};
    onlyFields(`${where} ${id} scope`, scope, ["allow", "deny"]);
    define(permissions, id, newPermission(id,
      stringList(`${where} ${id} allow`, entry.allow ?? [], COMMAND),
      stringList(`${where} ${id} deny`, entry.deny ?? [], COMMAND),
      scopeList(`${where} ${id} scope.allow`, scope.allow),
      scopeList(`${where} ${id} scope.deny`, scope.deny)));
  }

  if (data.directories !== undefined) expandDirectories(where, data.directories, permissions, sets, define);

  for (const entry of data.sets ?? []) {
    onlyFields(`${where} set`, entry, ["identifier", "permissions"]);
    define(sets, entry.identifier, {
      identifier: entry.identifier,
      members: memberList(`${where} set ${entry.identifier}`, entry.permissions),
    });
  }

  const members = memberList(`${where} default`, data.default);
  return {
    key,
    defaultSet: { identifier: "default", members },
    permissions: sortedMap(permissions),
    sets: sortedMap(sets),
  };
}

function memberList(where, value) {
  return stringList(where, value, /^([a-z0-9:-]+)$/);
}

// Directory scope permissions ("scope-<stem><suffix>", path values only) and the per-directory
// sets that pair a command group with one of them.
function expandDirectories(where, dirs, permissions, sets, define) {
  onlyFields(`${where} directories`, dirs, ["variables", "groups", "scopes", "sets"]);
  const stems = new Map();
  for (const variable of stringList(`${where} variables`, dirs.variables, /^\$[A-Z]+$/)) {
    stems.set(variable.slice(1).toLowerCase(), [variable]);
  }
  for (const [stem, variables] of Object.entries(dirs.groups ?? {})) {
    if (stems.has(stem)) fail(`${where}: duplicate directory stem "${stem}"`);
    stems.set(stem, stringList(`${where} group ${stem}`, variables, /^\$[A-Z]+$/));
  }
  for (const [stem, variables] of stems) {
    for (const form of dirs.scopes) {
      onlyFields(`${where} scope form`, form, ["suffix", "paths"]);
      const values = variables.flatMap((v) => form.paths.map((tail) => ({ path: v + tail })));
      checkPrintable(`${where} scope form`, values);
      const id = `scope-${stem}${form.suffix}`;
      define(permissions, id, newPermission(id, [], [], values, null));
    }
    for (const rule of dirs.sets) {
      onlyFields(`${where} directory set`, rule, ["suffix", "permission", "scope"]);
      const id = `allow-${stem}${rule.suffix}`;
      define(sets, id, { identifier: id, members: [rule.permission, `scope-${stem}${rule.scope}`] });
    }
  }
}

function sortedMap(map) {
  // Byte order of the identifiers: they are ASCII, so UTF-16 code unit order is the same.
  return new Map([...map.entries()].sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0)));
}

function loadManifests(dir) {
  let files;
  try {
    files = readdirSync(dir).filter((name) => name.endsWith(".json")).sort();
  } catch (error) {
    fail(`${dir}: ${error.message}`);
  }
  if (files.length === 0) fail(`${dir}: no manifest`);
  const manifests = new Map();
  for (const file of files) {
    const manifest = expandManifest(file, readJson(join(dir, file)));
    if (manifests.has(manifest.key)) fail(`${file}: duplicate manifest key "${manifest.key}"`);
    manifests.set(manifest.key, manifest);
  }
  const sorted = sortedMap(manifests);
  for (const manifest of sorted.values()) checkMembers(sorted, manifest);
  return sorted;
}

// Every set member must name something; a set must not reach itself.
function checkMembers(manifests, manifest) {
  const all = [manifest.defaultSet, ...manifest.sets.values()];
  for (const set of all) expandName(manifests, manifest.key, set.identifier, []);
}

// ---- resolution -------------------------------------------------------------------------------

function splitName(name) {
  const colon = name.lastIndexOf(":");
  if (colon <= 0) fail(`bad permission name "${name}": expected <manifest>:<identifier>`);
  return [name.slice(0, colon), name.slice(colon + 1)];
}

// A name within `manifestKey` (bare or qualified) → the permissions it stands for, in order.
function expandName(manifests, manifestKey, name, stack) {
  let [key, id] = name.includes(":") ? splitName(name) : [manifestKey, name];
  const manifest = manifests.get(key);
  if (!manifest) fail(`"${name}" names no manifest "${key}"`);
  const qualified = `${key}:${id}`;
  if (stack.includes(qualified)) fail(`cycle among permission sets: ${[...stack, qualified].join(" -> ")}`);
  const set = id === "default" ? manifest.defaultSet : manifest.sets.get(id);
  if (set) {
    const inner = [...stack, qualified];
    return set.members.flatMap((member) => expandName(manifests, key, member, inner));
  }
  const permission = manifest.permissions.get(id);
  if (!permission) fail(`"${name}" names nothing in manifest "${key}"`);
  return [{ manifest: key, permission }];
}

// Host origins into a grant's scope values: "${key}" in a text is that host's origin, and an entry
// {"hosts": LIST} stands for {"url": "<origin>/*"} of every host that LIST admits, in the file's order.
function substituteHosts(value, hosts, where) {
  if (typeof value === "string") {
    return value.replace(/\$\{([A-Za-z0-9]+)\}/g, (_, name) => {
      const host = hosts.find((h) => h.key === name);
      if (!host) fail(`${where}: unknown host "${name}"`);
      return host.origin;
    });
  }
  if (Array.isArray(value)) {
    return value.flatMap((item) => admittedUrls(item, hosts, where) ?? [substituteHosts(item, hosts, where)]);
  }
  if (value !== null && typeof value === "object") {
    return Object.fromEntries(Object.entries(value).map(([k, v]) => [k, substituteHosts(v, hosts, where)]));
  }
  return value;
}

function admittedUrls(item, hosts, where) {
  if (typeof item !== "object" || item === null || !Object.hasOwn(item, "hosts")) return null;
  onlyFields(`${where} hosts entry`, item, ["hosts"]);
  if (!ALLOWLISTS.includes(item.hosts)) fail(`${where}: unknown allowlist ${JSON.stringify(item.hosts)}`);
  return admittedBy(hosts, item.hosts).map((origin) => ({ url: `${origin}/*` }));
}

function moduleOf(manifestKey) {
  return manifestKey.startsWith("core:") ? manifestKey.slice("core:".length) : manifestKey;
}

function resolveCapability(manifests, capability, hosts) {
  onlyFields("capability", capability, ["identifier", "windows", "webviews", "permissions"]);
  const windows = stringList("capability windows", capability.windows, WINDOW_PATTERN);
  const webviews = stringList("capability webviews", capability.webviews ?? [], WINDOW_PATTERN);
  if (windows.length === 0 && webviews.length === 0) fail("capability: no window or webview label");
  const allowed = new Map();
  const denied = new Map();
  const commandScopes = new Map();
  const globalScopes = new Map();
  const append = (table, key, entry) => {
    if (!table.has(key)) table.set(key, []);
    table.get(key).push(entry);
  };

  if (!Array.isArray(capability.permissions)) fail("capability: \"permissions\" must be a list");
  for (const grant of capability.permissions) {
    let name = grant;
    let extra = { allow: [], deny: [] };
    if (typeof grant === "object" && grant !== null) {
      onlyFields("capability grant", grant, ["identifier", "allow", "deny"]);
      name = grant.identifier;
      const where = `capability grant ${name}`;
      extra = {
        allow: scopeList(where, substituteHosts(grant.allow ?? [], hosts, where)),
        deny: scopeList(where, substituteHosts(grant.deny ?? [], hosts, where)),
      };
    }
    if (typeof name !== "string" || !name.includes(":")) fail(`capability: bad grant ${JSON.stringify(name)}`);
    for (const { manifest, permission } of expandName(manifests, null, name, [])) {
      const scopeAllow = [...(permission.scope.allow ?? []), ...extra.allow];
      const scopeDeny = [...(permission.scope.deny ?? []), ...extra.deny];
      if (permission.allow.length === 0 && permission.deny.length === 0) {
        const global = globalScopes.get(manifest) ?? { allow: [], deny: [] };
        global.allow.push(...scopeAllow);
        global.deny.push(...scopeDeny);
        globalScopes.set(manifest, global);
        continue;
      }
      let scopeId = null;
      if (scopeAllow.length > 0 || scopeDeny.length > 0) {
        scopeId = commandScopes.size + 1;
        commandScopes.set(scopeId, { allow: scopeAllow, deny: scopeDeny });
      }
      const entry = { windows, webviews, scopeId };
      const module = moduleOf(manifest);
      for (const command of permission.allow) append(allowed, `plugin:${module}|${command}`, entry);
      for (const command of permission.deny) append(denied, `plugin:${module}|${command}`, entry);
    }
  }
  return {
    allowed: sortedMap(allowed),
    denied: sortedMap(denied),
    commandScopes,
    globalScopes: sortedMap(globalScopes),
  };
}

// ---- C++ output -------------------------------------------------------------------------------
// Plain rows of text: lists are joined by spaces (no identifier, command or label holds one) and
// scope lists are JSON arrays, the empty text standing for an absent list.

const str = (text) => JSON.stringify(text);  // printable ASCII only, so a valid C++ literal too
const words = (list) => str(list.join(" "));
const jsonText = (list) => str(list === null ? "" : JSON.stringify(list));

function emit(manifests, resolved) {
  const out = [];
  const rows = (type, name, lines) => {
    if (lines.length === 0) {
      out.push(`const std::span<const ${type}> ${name}{};`, "");
      return;
    }
    out.push(`const ${type} ${name}_data[] = {`);
    out.push(...lines.map((line) => `    {${line}},`));
    out.push("};");
    out.push(`const std::span<const ${type}> ${name}{${name}_data};`);
    out.push("");
  };
  out.push("// Generated by scripts/resolve-capability.mjs from config/permissions, config/capability.json");
  out.push("// and the hosts of the build; do not edit.");
  out.push('#include "context/capability_tables.hpp"');
  out.push("");
  out.push("namespace ovra::context::generated {");
  out.push("");
  const all = [...manifests.values()];
  rows("ManifestRow", "manifest_rows", all.map((m) => `${str(m.key)}, ${words(m.defaultSet.members)}`));
  rows("PermissionRow", "permission_rows", all.flatMap((m) => [...m.permissions.values()].map((p) =>
    `${str(m.key)}, ${str(p.identifier)}, ${words(p.allow)}, ${words(p.deny)}, ${jsonText(p.scope.allow)}, ${jsonText(p.scope.deny)}`)));
  rows("SetRow", "set_rows", all.flatMap((m) => [...m.sets.values()].map((s) =>
    `${str(m.key)}, ${str(s.identifier)}, ${words(s.members)}`)));
  const grants = (denied, table) => [...table].flatMap(([key, entries]) => entries.map((e) =>
    `${denied}, ${str(key)}, ${words(e.windows)}, ${words(e.webviews)}, ${e.scopeId ?? 0}`));
  rows("GrantRow", "grant_rows", [...grants(false, resolved.allowed), ...grants(true, resolved.denied)]);
  rows("CommandScopeRow", "command_scope_rows", [...resolved.commandScopes].map(([id, scope]) =>
    `${id}, ${jsonText(scope.allow)}, ${jsonText(scope.deny)}`));
  rows("GlobalScopeRow", "global_scope_rows", [...resolved.globalScopes].map(([key, scope]) =>
    `${str(key)}, ${jsonText(scope.allow)}, ${jsonText(scope.deny)}`));
  out.push("}  // namespace ovra::context::generated");
  return out.join("\n") + "\n";
}

function main() {
  const args = parseArgs(process.argv.slice(2));
  const manifests = loadManifests(args.permissions);
  const hosts = readHosts(args.hosts);
  const resolved = resolveCapability(manifests, readJson(args.capability), hosts);
  const source = emit(manifests, resolved);
  // Written aside and renamed, so an interrupted build leaves no half file behind.
  const partial = `${args.out}.partial`;
  writeFileSync(partial, source);
  renameSync(partial, args.out);
}

try {
  main();
} catch (error) {
  if (!(error instanceof DataError) && !(error instanceof HostsError)) throw error;
  process.stderr.write(`resolve-capability: ${error.message}\n`);
  process.exit(1);
}
