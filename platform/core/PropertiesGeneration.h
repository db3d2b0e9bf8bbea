#pragma once
/// @file PropertiesGeneration.h
/// @brief A number that changes whenever some object's properties are
/// replaced or dropped (TBaseObject::KeepProperties, InvalidateCache; not
/// when they are first read): what was derived from properties read before it
/// changed may be out of date.

#include <cstdint>

namespace qor::core {

std::uint64_t gGetPropertiesGeneration();

} // namespace qor::core
