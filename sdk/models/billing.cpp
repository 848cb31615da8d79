// The reader and writer of the records in billing.h, compiled once here.
#include "sdk/models/billing.h"

#include "sdk/record.h"

namespace sdk {

VURO_SDK_CODEC(SettingsBillingShowResultPrice)
VURO_SDK_CODEC(SettingsBillingShowResultSubscription)
VURO_SDK_CODEC(WalletEntry)
VURO_SDK_CODEC(Payment)
VURO_SDK_CODEC(SettingsBillingShowResult)
VURO_SDK_VALUE_CODEC(WalletEntryKind)
VURO_SDK_VALUE_CODEC(PaymentStatus)

}  // namespace sdk
