// Any thread.
#pragma once

#include <functional>

#include "service/Envelope.h"
#include "service/SmsCodes.h"

namespace service {

// The code for a phone that has not confirmed an SMS code lately.
inline constexpr const char* kCodeSmsNotConfirmed = "SMS_CODE_NOT_CONFIRMED";

// Runs `answer` only for a request whose "userMobile" confirmed an SMS code in the last ten
// minutes; a successful answer uses the confirmation up. The app sends no proof of the code,
// so the service asks its own record, as a real service asks its SMS provider.
Answer confirmedPhoneAnswer(SmsCodes& codes, const ServiceRequest& request,
                            const std::function<Answer()>& answer);

}  // namespace service
