/** Outside hosts of the build (config/hosts.json), by key: origin. */
declare const __OVRA_HOSTS__: import("./lib/hosts").Hosts;
