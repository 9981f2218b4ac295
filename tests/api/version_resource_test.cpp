// SPDX-License-Identifier: MIT
// VELMORA.DLL's version resource, read back as Windows Explorer and installers read it:
// through GetFileVersionInfo, from the built file. The numbers come from the build's
// version, the same that velmora.h states.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "velmora.h"

namespace {

class VersionResource : public testing::Test {
protected:
    // The ASSERT calls are fatal in SetUp, so when the file or its resource can't be read, the
    // test body does not run and never queries an empty buffer.
    void SetUp() override {
        DWORD ignored = 0, size = GetFileVersionInfoSizeA(VELMORA_DLL, &ignored);
        ASSERT_NE(size, 0u) << "no version resource in " << VELMORA_DLL;
        data.resize(size);
        ASSERT_TRUE(GetFileVersionInfoA(VELMORA_DLL, 0, size, data.data()));
    }
    // A missing or empty entry gives "(none)" instead of a null pointer, so the caller's
    // comparison fails with readable text. The block name in the path must match the resource
    // exactly, or every entry reads as "(none)".
    std::string text(const char *name) {
        void *value = nullptr;
        UINT length = 0;
        std::string path = std::string("\\StringFileInfo\\040904B0\\") + name;
        if (!VerQueryValueA(data.data(), path.c_str(), &value, &length) || length == 0) return "(none)";
        return static_cast<const char *>(value);
    }
    std::vector<char> data;
};

TEST_F(VersionResource, CarriesTheBuildsVersionInNumbersAndText) {
    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(data.data(), "\\", reinterpret_cast<void **>(&fixed), &length));
    ASSERT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(HIWORD(fixed->dwFileVersionMS), unsigned(VM_VERSION_MAJOR));
    EXPECT_EQ(LOWORD(fixed->dwFileVersionMS), unsigned(VM_VERSION_MINOR));
    EXPECT_EQ(HIWORD(fixed->dwFileVersionLS), unsigned(VM_VERSION_PATCH));
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
    EXPECT_EQ(fixed->dwFileType, DWORD(VFT_DLL));
    EXPECT_EQ(text("FileVersion"), VELMORA_EXPECTED_VERSION);
    EXPECT_EQ(text("ProductVersion"), VELMORA_EXPECTED_VERSION);
    EXPECT_EQ(text("ProductName"), "Velmora");
    EXPECT_EQ(text("OriginalFilename"), "VELMORA.DLL");
    EXPECT_NE(text("FileDescription").find("text-to-speech"), std::string::npos) << text("FileDescription");
    // The licence that LICENSE grants, as installers show it.
    EXPECT_EQ(text("LegalCopyright"), "Copyright (c) 2027 The Velmora developers. MIT License.");
}

}  // namespace
