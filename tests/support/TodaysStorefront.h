#pragma once

// A loopback storefront's side of today's list pages: pages that list more ranks than they have
// cards, and the answer to the page's request for the other cards. Every card is made from the
// first card of the captured US page (tests/data/bestsellers-us-tools.html), with another product
// ID, title, rating, review count and price, so the cards are in the storefront's own markup.

#include "LoopbackServer.h"

#include <string>
#include <utility>
#include <vector>

namespace testing_support {

std::string capturedUsPage();

// The fields of the card made for a rank.
struct MadeCard
{
    std::string id, title, rating, reviews, price;
};

std::string madeId(int rank);
MadeCard madeFields(int rank);

// The first card, made into the card of `id` at `rank` (madeFields(rank) but for the ID).
std::string cardFor(int rank, const std::string &id);

constexpr const char *kAcpPath = "/acp/p13n-zg-list-grid-desktop/p13n-zg-list-grid-desktop-test-1/";
constexpr const char *kAcpParams = "tok=Zm9vYmFy;ts=1669569455721;rid=TESTRID;d1=500;d2=0";

// A page of today's layout listing ranks 1..`ranks` with cards for 1..`cards` (made cards, rank r
// having madeId(r)); `continuation` gives the list's element the continuation attributes, with
// `acpPath` as its path.
std::string todaysPage(int ranks, int cards, bool continuation = true,
                       const std::string &acpPath = kAcpPath);

// A page of today's layout that names no continuation: ranks 1..6, cards 1 and 2, and a small
// script that fetches cards 3 to 6 from "/more-cards" (lateCards()) only once the page is
// scrolled to the end of a grid taller than any window.
std::string todaysPageFetchingLate();
std::string lateCards();

// The products a continuation request asks for: (rank, ID) from its JSON body, or none when the
// body is not what the page's script sends.
std::vector<std::pair<int, std::string>> askedProducts(const HttpRequest &request);

bool isContinuation(const HttpRequest &request);

// The storefront's answer to a continuation request: a card for every product asked.
HttpReply continuationAnswer(const HttpRequest &request);

} // namespace testing_support
