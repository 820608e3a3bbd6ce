// The support article offered when MSXML 4.0 SP1 files are missing. The host
// is a build setting (SXS_SUPPORT_HOST); the path is fixed.
#pragma once

#ifndef SXS_SUPPORT_HOST
#define SXS_SUPPORT_HOST "support.quorvant.com"
#endif

inline constexpr char SupportArticleAddress[] = "https://" SXS_SUPPORT_HOST "/ArticleViewer/511";
