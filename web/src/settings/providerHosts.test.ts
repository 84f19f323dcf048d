// @vitest-environment node
// The chat providers' records and the build's hosts files agree: each record's host is a chat host,
// which both allowlists admit, in the release's file and in the test build's alike.
import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";

import { parseHosts, type Host } from "../../../scripts/hosts.mjs";
import { AI_PROVIDERS } from "./providers";

function hostsFile(path: string): Host[] {
  const url = new URL(path, import.meta.url);
  return parseHosts(url.pathname, readFileSync(url, "utf8"));
}

const release = hostsFile("../../../config/hosts.json");
const fakes = hostsFile("../../../tests/fixtures/hosts.test.json");

describe("the hosts of the chat providers", () => {
  it("the test build's file names the release's hosts in its order, with the same lists", () => {
    const lists = (hosts: Host[]) => hosts.map(({ key, admit, chat }) => ({ key, admit, chat }));
    expect(lists(fakes)).toEqual(lists(release));
  });

  it.each(AI_PROVIDERS.map((provider) => [provider.id, provider.host]))("%s talks to %s, a chat host", (_id, key) => {
    for (const hosts of [release, fakes]) expect(hosts.find((host) => host.key === key)?.chat).toBe(true);
  });

  it("every chat host is a provider's", () => {
    const chatHosts = release.filter((host) => host.chat).map((host) => host.key);
    expect(chatHosts.sort()).toEqual(AI_PROVIDERS.map((provider) => provider.host).sort());
  });
});
