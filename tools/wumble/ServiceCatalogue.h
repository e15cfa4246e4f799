// Main thread only. Waits for the web service's answers, which arrive on worker threads.
#pragma once

#include <map>
#include <string>

// The desktop program's way to an account and a card catalogue before the game starts:
// a phone sign-in, and the card table filled from the service's card lists.
class ServiceCatalogue {
public:
    // Signs in through "/user/jwt/access.do"; the token then goes with every request.
    // False, with the reason in `message`, when the service refuses or does not answer.
    static bool signIn(const std::string& mobile, const std::string& password,
                       std::string& message);

    // Stores every card of the groups the app knows, as the service lists them; answers the
    // number of cards per group, or false with the reason when a list cannot be had.
    static bool loadCards(std::map<std::string, int>& cardsPerGroup, std::string& message);
};
