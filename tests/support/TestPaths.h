// Where a test program finds its data, its helper programs and the build's artefacts.
//
// The paths are compiled into one small generated file per program (vezu_test_path in
// tests/CMakeLists.txt) instead of being defined on every test object's command line: objects
// that name no checkout path are shared by the compiler cache between checkouts, so a clean
// clone rebuilds only the generated files.
#pragma once

namespace vezu::test::paths
{
const char* dataDirectory();
const char* taskHelper();
const char* dspLibrary();
const char* dspLibraryWithoutExports();
const char* dspLibraryWithoutInitialise();
const char* onnxLibrary();
const char* onnxLibraryWithoutRun();
const char* pluginBundle();
const char* renderTool();
const char* productImages();
const char* productAudioFiles(); // the generated impulse responses, at their 48 kHz
const char* productSources();
const char* webViewHelper(); // empty where the build has no web view helper
const char* needsDisplay();  // "yes" where the program's tests open windows (TestMain finds a display)
} // namespace vezu::test::paths

#define VEZU_TEST_DATA_DIR (::vezu::test::paths::dataDirectory())
#define VEZU_TEST_TASK_HELPER (::vezu::test::paths::taskHelper())
#define VEZU_TEST_DSP_LIBRARY (::vezu::test::paths::dspLibrary())
#define VEZU_TEST_DSP_NO_EXPORTS (::vezu::test::paths::dspLibraryWithoutExports())
#define VEZU_TEST_DSP_NO_INITIALISE (::vezu::test::paths::dspLibraryWithoutInitialise())
#define VEZU_TEST_ONNX_LIBRARY (::vezu::test::paths::onnxLibrary())
#define VEZU_TEST_ONNX_NO_RUN (::vezu::test::paths::onnxLibraryWithoutRun())
#define ORVALLIS_VST3_PATH (::vezu::test::paths::pluginBundle())
#define ORVALLIS_RENDER_PATH (::vezu::test::paths::renderTool())
#define ORVALLIS_PRODUCT_IMAGES (::vezu::test::paths::productImages())
#define ORVALLIS_PRODUCT_AUDIO_FILES (::vezu::test::paths::productAudioFiles())
#define ORVALLIS_PRODUCT_SOURCE_DIR (::vezu::test::paths::productSources())
#define ORVALLIS_WEBVIEW_HELPER_PATH (::vezu::test::paths::webViewHelper())
#define VEZU_PRODUCT_DIR (::vezu::test::paths::productSources())
