#pragma once

// The embedded asset source: interface icons (Lucide, "icons/<name>.svg"), AI provider logos
// ("icons/ai/<provider>.svg") and mascot pictures ("images/…"), compiled into the program with
// Qt's resource system under ":/vuro/". The UI asks it for the bytes of a path and for the
// paths under a prefix; paths it does not hold go to the component kit's own set.
//
//   AppAssets assets;                        // or AppAssets(&kit_assets)
//   auto svg = assets.load("icons/bell.svg");   // bytes borrowed from the program image
//   auto names = assets.list("icons/");         // the interface icons (logos are not listed)
//
// In QML the same files are at "qrc:/vuro/icons/bell.svg". The fonts (":/vuro/fonts/*.ttf")
// and the application icon (":/vuro/app/vuro.png") are embedded too but not served here.

#include <QByteArray>
#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/result.h"

namespace assets {

// Another set of assets behind ours (the component kit's).
class AssetSet {
public:
    virtual ~AssetSet() = default;
    virtual std::optional<QByteArray> load(std::string_view path) const = 0;
    virtual std::vector<std::string> list(std::string_view prefix) const = 0;
};

// The embedded font files, ":/vuro/fonts/<Family>-<weight>.ttf", in name order.
std::vector<QString> font_files();

class AppAssets {
public:
    explicit AppAssets(const assets::AssetSet* kit = nullptr) : kit_(kit) {}

    // The bytes of a path (no copy), else the kit's, else the error
    // could not find asset at path "<path>".
    sdk::Result<QByteArray, std::string> load(std::string_view path) const;
    // The kit's paths and our interface icons that begin with the prefix, sorted, each once.
    std::vector<std::string> list(std::string_view prefix) const;

private:
    const assets::AssetSet* kit_;
};

}  // namespace assets
