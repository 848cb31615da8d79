#include "i18n_signal.h"

namespace i18n {

LanguageSignal* LanguageSignal::instance() {
    static LanguageSignal* signal = new LanguageSignal();  // lives as long as the process
    return signal;
}

}  // namespace i18n
