#pragma once

// The UK storefront's catalogue: its lists, its 30 main categories and their sub-category
// tables. Unlike the US fillers, the UK fillers take their base link as an argument: the main
// categories are built on the chosen list's link, the sub-categories on the chosen main
// category's whole link.

#include "CategorySelector.h"

#include <QString>

namespace tallyglass {

// Clears `items` and adds the five UK lists (Best Sellers, Hot New Releases, Movers and Shakers,
// Most Gifted, Most Wished For) as whole category items. There is no Top Rated list, so the
// positions differ from the US lists.
void SetAmazonSourceUK(CategorySelector &items);

// Adds the 30 UK main categories composed on `SourceURL`, the chosen list's link. Does not
// clear first: the caller empties `items`, since composing walks every entry.
void SetMainCategoriesUK(const QString &SourceURL, CategorySelector &items);

// Clears `items`, then picks the sub-category table by the text of the main category's link
// `MainCatURL`: the main categories' path segments ("baby/", "beauty/", ...) are tried in
// selector order and the first one found anywhere in the link wins, so "dmusic/" is found
// before "music/". A link with none of them leaves `items` empty.
void SetSubCategoriesUK(const QString &MainCatURL, CategorySelector &items);

// The sub-category fillers, one per main category. Each clears `items` and adds its table
// composed on `MainCatURL`. SetSub_video has no rows and only clears.
void SetSub_baby(const QString &MainCatURL, CategorySelector &items);
void SetSub_beauty(const QString &MainCatURL, CategorySelector &items);
void SetSub_books(const QString &MainCatURL, CategorySelector &items);
void SetSub_automotive(const QString &MainCatURL, CategorySelector &items);
void SetSub_clothing(const QString &MainCatURL, CategorySelector &items);
void SetSub_computers(const QString &MainCatURL, CategorySelector &items);
void SetSub_diy(const QString &MainCatURL, CategorySelector &items);
void SetSub_electronics(const QString &MainCatURL, CategorySelector &items);
void SetSub_dvd(const QString &MainCatURL, CategorySelector &items);
void SetSub_outdoors(const QString &MainCatURL, CategorySelector &items);
void SetSub_grocery(const QString &MainCatURL, CategorySelector &items);
void SetSub_drugstore(const QString &MainCatURL, CategorySelector &items);
void SetSub_garden(const QString &MainCatURL, CategorySelector &items);
void SetSub_jewelry(const QString &MainCatURL, CategorySelector &items);
void SetSub_digital(const QString &MainCatURL, CategorySelector &items);
void SetSub_kitchen(const QString &MainCatURL, CategorySelector &items);
void SetSub_appliances(const QString &MainCatURL, CategorySelector &items);
void SetSub_lighting(const QString &MainCatURL, CategorySelector &items);
void SetSub_dmusic(const QString &MainCatURL, CategorySelector &items);
void SetSub_music(const QString &MainCatURL, CategorySelector &items);
void SetSub_musical(const QString &MainCatURL, CategorySelector &items);
void SetSub_officeproduct(const QString &MainCatURL, CategorySelector &items);
void SetSub_videogames(const QString &MainCatURL, CategorySelector &items);
void SetSub_pet(const QString &MainCatURL, CategorySelector &items);
void SetSub_shoes(const QString &MainCatURL, CategorySelector &items);
void SetSub_software(const QString &MainCatURL, CategorySelector &items);
void SetSub_sports(const QString &MainCatURL, CategorySelector &items);
void SetSub_kids(const QString &MainCatURL, CategorySelector &items);
void SetSub_video(const QString &MainCatURL, CategorySelector &items);
void SetSub_watch(const QString &MainCatURL, CategorySelector &items);

} // namespace tallyglass
