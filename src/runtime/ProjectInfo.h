// The constant project information of the plug-in, shown and stored by every subsystem.
#pragma once

namespace vezu::project
{

constexpr const char* productName = "Orvallis";
constexpr const char* productVersion = "1.0.1";
constexpr const char* makerName = "Quorvane";
constexpr const char* makerWebsite = "https://quorvane.example";
constexpr const char* legalNotice = "(c) Quorvane. All rights reserved.";
constexpr const char* expansionType = "Disabled";
constexpr const char* defaultUserPreset = "FACTORY/FACTORY";

/** The engine version that expansions are checked against and scripts are told. */
constexpr const char* getFrameworkVersion() noexcept
{
    return "4.1.0";
}

} // namespace vezu::project
