#include "ManifestCatalogue.h"

const ManifestEntry ManifestCatalogue[ManifestCatalogueSize] = {
    {L"x86_Microsoft.MSXML2_6bd6b9abf345378f_4.0.2.0_x-ww_702998db", L"msxml4.dll", 128, false},
    {L"x86_Microsoft.MSXML2R_6bd6b9abf345378f_4.0.2.0_x-ww_e6d36d6b", L"msxml4r.dll", 129, false},
    {L"x86_Microsoft.MSXML2_6bd6b9abf345378f_4.1.0.0_x-ww_b319d8da", L"msxml4.dll", 130, true},
    {L"x86_Microsoft.MSXML2R_6bd6b9abf345378f_4.1.0.0_x-ww_29c3ad6a", L"msxml4r.dll", 131, true},
    {L"x86_Microsoft.MSXML2_6bd6b9abf345378f_4.20.9818.0_x-ww_8ff50c5d", L"msxml4.dll", 132, false},
    {L"x86_Microsoft.MSXML2_6bd6b9abf345378f_4.20.9821.0_x-ww_bb097095", L"msxml4.dll", 133, false},
};
