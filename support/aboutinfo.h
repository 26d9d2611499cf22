#pragma once
// What the about box says of the program and its maker. These are ours to choose; a
// release sets them here and nowhere else.

inline constexpr const char* KwVersionNumber = "1.0.0";
inline constexpr const char* KwRightsNotice = "Copyright (C) 2026 Brenholt. All rights reserved.";
inline constexpr const char* KwContactLine = "連絡先: tovren@brenholt.example";
// Shown on the home-page button and opened by it.
inline constexpr const char* KwHomePageAddress = "https://brenholt.example/tovren/";
