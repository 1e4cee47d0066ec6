#include "base/core/ParameterMap.h"

namespace vopa {

bool setParameter(ParameterMap& map, std::string_view group, std::string_view subgroup,
                  std::string_view name, std::string_view value) {
  if (name.empty()) return false;
  std::string key;
  for (const std::string_view part : {group, subgroup}) {
    if (!part.empty()) key.append(part).push_back('/');
  }
  map.insert_or_assign(key.append(name), std::string(value));
  return true;
}

bool setParameterUnsigned(ParameterMap& map, std::string_view group, std::string_view subgroup,
                          std::string_view name, uint32_t value) {
  return setParameter(map, group, subgroup, name, std::to_string(static_cast<int32_t>(value)));
}

}  // namespace vopa
