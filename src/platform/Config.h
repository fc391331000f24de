#pragma once
// Addresses of ours, kept in one place.

namespace vm::config {

inline constexpr char HomePage[] = "https://www.marrowind.example/";
inline constexpr char ContactPage[] = "https://www.marrowind.example/contact/";
inline constexpr char SearchPage[] = "https://www.google.com/search";
inline constexpr char SupportEmail[] = "support@marrowind.example";

inline constexpr char Organisation[] = "Marrowind";
inline constexpr char ProductName[] = "Velmarrow Software";

} // namespace vm::config
