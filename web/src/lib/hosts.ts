// The outside hosts of the build by their keys in config/hosts.json, whose type they are read from:
// the page build defines each key's origin as `__OVRA_HOSTS__` (a test build points them at fakes).
type HostsFile = typeof import("../../../config/hosts.json");

export type HostKey = keyof HostsFile;

/** Origin of each host; a build may also name the product's own address. */
export type Hosts = Readonly<Record<HostKey, string>> & { readonly product?: string };
