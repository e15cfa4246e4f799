// Any thread.
#pragma once

#include <functional>

#include "service/Envelope.h"
#include "service/SmsCodes.h"
#include "settings/Settings.h"

namespace service {

// The code for a phone that has not confirmed an SMS code lately.
inline constexpr const char* kCodeSmsNotConfirmed = "SMS_CODE_NOT_CONFIRMED";

// The SMS templates the app sends its codes with: a registration's and a password reset's.
inline constexpr const char* kRegistrationTemplate = settings::kSmsRegisterTemplate;
inline constexpr const char* kPasswordResetTemplate = settings::kSmsResetTemplate;

// Runs `answer` only for a request whose "userMobile" confirmed an SMS code sent with
// `templateCode` in the last ten minutes; a successful answer uses the confirmation up, in
// the same step as the check, so that two requests at once cannot both use one. The app
// sends no proof of the code, so the service asks its own record, as a real service asks
// its SMS provider.
Answer confirmedPhoneAnswer(SmsCodes& codes, const std::string& templateCode,
                            const ServiceRequest& request, const std::function<Answer()>& answer);

}  // namespace service
