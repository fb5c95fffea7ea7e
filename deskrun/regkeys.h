// Where the desktop keeps its settings in the registry (current user unless said otherwise).
#pragma once

namespace deskrun {

constexpr char kProductKey[] = "Software\\Tolvo\\Vandrel Varevur\\11.0";
constexpr char kConfigurationKey[] = "Software\\Tolvo\\Vandrel Varevur\\11.0\\Configuration";
constexpr char kDesktopKey[] = "Software\\Tolvo\\Vandrel Varevur\\11.0\\Vndlwin";

}  // namespace deskrun
