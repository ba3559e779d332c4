#include "ui/toolkit/FormFont.h"

#include <QFontDatabase>
#include <QString>
#include <QStringList>
#include <future>

#ifdef RAMPGEN_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace toolkit {

namespace {
constexpr char BitmapFamily[] = "MS Sans Serif";
constexpr char BitmapFile[] = "/usr/share/wine/fonts/ms_sans_serif.ttf";
constexpr char OutlineFamily[] = "Tahoma";
constexpr char OutlineFile[] = "/usr/share/wine/fonts/tahoma.ttf";
constexpr char FallbackFamily[] = "Liberation Sans";
constexpr int FormFontPixels = 11;

std::future<void>& Preparation() {
    static std::future<void> preparation;
    return preparation;
}

#ifdef RAMPGEN_HAVE_FONTCONFIG
bool FontconfigKnows(const char* family) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    const bool known = fonts != nullptr && fonts->nfont > 0;
    if (fonts != nullptr)
        FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return known;
}

// Loading the configuration takes most of the font set-up's time. A face added
// to the configuration's application fonts here is in Qt's font database as
// soon as Qt first reads it.
void LoadFontConfiguration() {
    FcInit();
    if (!FontconfigKnows(BitmapFamily))
        FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(BitmapFile));
}
#endif

void WaitForPreparation() {
    if (Preparation().valid())
        Preparation().get();
}

// `family` as the system or an earlier registration has it, else as the file
// registers it, else the fallback. Asked by its styles: hasFamily would also
// resolve the name as an alias through the font configuration, which costs
// half a millisecond at start-up and finds nothing here.
QString Available(const char* family, const char* file) {
    if (!QFontDatabase::styles(family).isEmpty())
        return family;
    const int id = QFontDatabase::addApplicationFont(file);
    if (id >= 0 && QFontDatabase::applicationFontFamilies(id).contains(family))
        return family;
    return FallbackFamily;
}

const QString& BitmapFace() {
    static const QString family = Available(BitmapFamily, BitmapFile);
    return family;
}

const QString& OutlineFace() {
    static const QString family = Available(OutlineFamily, OutlineFile);
    return family;
}
} // namespace

void PrepareFormFont() {
#ifdef RAMPGEN_HAVE_FONTCONFIG
    if (!Preparation().valid())
        Preparation() = std::async(std::launch::async, LoadFontConfiguration);
#endif
}

QFont FormFont(qreal devicePixelRatio) {
    WaitForPreparation();
    QFont font(devicePixelRatio == 1.0 ? BitmapFace() : OutlineFace());
    font.setPixelSize(FormFontPixels);
    return font;
}

QFont OutlineFormFont(int pixelSize) {
    WaitForPreparation();
    QFont font(OutlineFace());
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace toolkit
