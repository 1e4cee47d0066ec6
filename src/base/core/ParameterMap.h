#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace vopa {

/// The parameters with which components describe themselves, as texts under keys of the form
/// "group/subgroup/name". An empty group or subgroup is left out together with its slash.
using ParameterMap = std::map<std::string, std::string>;

/// Adds the parameter or replaces its value. False, and nothing is stored, for an empty name.
bool setParameter(ParameterMap& map, std::string_view group, std::string_view subgroup,
                  std::string_view name, std::string_view value);

/// The same for a number, in decimal. Readers of the map take it for an `int`, so a value from 2^31
/// is deliberately written as the negative number with the same bits.
bool setParameterUnsigned(ParameterMap& map, std::string_view group, std::string_view subgroup,
                          std::string_view name, uint32_t value);

}  // namespace vopa
