// The permission manifests: each module's and service's fixed vocabulary of permissions, from
// which the capability picks what pages may call.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/json.hpp"

namespace ovra::context {

// A named set of permissions; members are identifiers of the same manifest, or of another one
// when qualified ("core:path:default").
struct PermissionSet {
  std::string identifier;
  std::string description;
  std::vector<std::string> permissions;

  bool operator==(const PermissionSet&) const = default;
};

struct PermissionCommands {
  std::vector<std::string> allow;
  std::vector<std::string> deny;

  bool operator==(const PermissionCommands&) const = default;
};

// The scope values a permission contributes. An absent list differs from an empty one; resolved
// scopes use ScopeValues, where both lists are present.
struct PermissionScope {
  std::optional<std::vector<Json>> allow;
  std::optional<std::vector<Json>> deny;

  bool operator==(const PermissionScope&) const = default;
};

struct Permission {
  std::string identifier;
  std::optional<std::string> description;
  PermissionCommands commands;
  PermissionScope scope;
  std::optional<std::vector<std::uint8_t>> platforms;
  std::uint64_t version = 0;  // zero: absent

  bool operator==(const Permission&) const = default;
};

struct PermissionManifest {
  std::optional<PermissionSet> default_set;
  std::map<std::string, Permission> permissions;
  std::map<std::string, PermissionSet> permission_sets;
  std::optional<Json> global_scope_schema;

  bool operator==(const PermissionManifest&) const = default;
};

// Keyed by manifest key ("core:window", "fs"); std::string orders by unsigned bytes.
using Manifests = std::map<std::string, PermissionManifest>;

}  // namespace ovra::context
