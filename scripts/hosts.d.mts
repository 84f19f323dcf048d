// Types of hosts.mjs, for the page build's configuration.
export class HostsError extends Error {}

export type Allowlist = "connect-src" | "font-src" | "img-src" | "style-src" | "http";

export const ALLOWLISTS: readonly Allowlist[];

export interface Host {
  key: string;
  origin: string;
  admit: Allowlist[];
  chat: boolean;
}

export function parseHosts(file: string, text: string): Host[];
export function readHosts(file: string): Host[];
export function admittedBy(hosts: readonly Host[], list: Allowlist): string[];
export function originsByKey(hosts: readonly Host[]): Record<string, string>;
