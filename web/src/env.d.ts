/** Outside hosts of the build (config/hosts.json), by name: origin. */
declare const __OVRA_HOSTS__: Readonly<Record<string, string>>;
