#pragma once
// Addresses of ours, kept in one place. The maker's home page, contact page and support
// address are chosen when the program is built (CMake cache variables VM_HOME_PAGE,
// VM_CONTACT_PAGE, VM_SUPPORT_EMAIL); an empty home page is never opened.

#include "BuildConfig.h"

namespace vm::config {

inline constexpr char HomePage[] = VM_BUILD_HOME_PAGE;
inline constexpr char ContactPage[] = VM_BUILD_CONTACT_PAGE;
inline constexpr char SupportEmail[] = VM_BUILD_SUPPORT_EMAIL;
// Where Help sends someone looking for a player of the movies: the downloads of Ruffle, a
// maintained open-source Flash Player emulator.
inline constexpr char FlashPlayerPage[] = "https://ruffle.rs/#downloads";

inline constexpr char Organisation[] = "Marrowind";
inline constexpr char ProductName[] = "Velmarrow Software";
inline constexpr char Version[] = VM_BUILD_VERSION;

} // namespace vm::config
