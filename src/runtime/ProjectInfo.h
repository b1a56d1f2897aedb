// The constant project information of the plug-in, shown and stored by every subsystem.
#pragma once

namespace vezu::project
{

constexpr const char* productName = "Orvallis";
constexpr const char* productVersion = "1.0.1";
constexpr const char* makerName = "Quorvane";
constexpr const char* makerWebsite = "https://quorvane.example";
constexpr const char* legalNotice = "(c) Quorvane. All rights reserved.";
constexpr const char* frameworkVersion = "4.1.0";
constexpr const char* expansionType = "Disabled";
constexpr const char* defaultUserPreset = "FACTORY/FACTORY";

} // namespace vezu::project
