#pragma once

// The US storefront's catalogue: its lists, its 33 main categories and their sub-category
// tables, each written into a selector by a filler. The tables are constant; only the list
// link that the main and sub-category entries are built on changes (`AmazonURL`).

#include "CategorySelector.h"

#include <QString>

namespace tallyglass {

// The link of the US list chosen last; the US main-category and sub-category fillers compose
// their entries on it. Empty at start; set when a US list is chosen, never by a UK choice.
extern QString AmazonURL;

// Clears `items` and adds the six US lists (Best Sellers, Top Rated, Hot New Releases, Movers
// and Shakers, Most Gifted, Most Wished For) as whole category items.
void SetAmazonSource(CategorySelector &items);

// Adds the 33 US main categories composed on `AmazonURL`. Does not clear first: the caller
// empties `items`, since composing walks every entry.
void SetMainCategories(CategorySelector &items);

// Clears `items`, then fills the sub-categories of US main category number `MainCat` (its
// index in the main-category selector). Any other number leaves `items` empty.
void SetSubCategories(int MainCat, CategorySelector &items);

// The sub-category fillers, one per main category, numbered with two gaps (no 1, no 19). Each
// clears `items` and adds its table composed on `AmazonURL`.
void SetSub0(CategorySelector &items);  // Appliances
void SetSub2(CategorySelector &items);  // Arts, Crafts & Sewing
void SetSub3(CategorySelector &items);  // Automotive
void SetSub4(CategorySelector &items);  // Baby
void SetSub5(CategorySelector &items);  // Beauty
void SetSub6(CategorySelector &items);  // Books
void SetSub7(CategorySelector &items);  // Camera & Photo
void SetSub8(CategorySelector &items);  // Cell Phones & Accessories
void SetSub9(CategorySelector &items);  // Clothing
void SetSub10(CategorySelector &items); // Computers & Accessories
void SetSub11(CategorySelector &items); // Electronics
void SetSub12(CategorySelector &items); // Gift Cards
void SetSub13(CategorySelector &items); // Grocery & Gourmet Food
void SetSub14(CategorySelector &items); // Health & Personal Care
void SetSub15(CategorySelector &items); // Home & Garden
void SetSub16(CategorySelector &items); // Home Improvement
void SetSub17(CategorySelector &items); // Industrial & Scientific
void SetSub18(CategorySelector &items); // Jewelry
void SetSub20(CategorySelector &items); // Kitchen & Dining
void SetSub21(CategorySelector &items); // MP3 Downloads
void SetSub22(CategorySelector &items); // Magazines
void SetSub23(CategorySelector &items); // Movies & TV
void SetSub24(CategorySelector &items); // Music
void SetSub25(CategorySelector &items); // Musical Instruments
void SetSub26(CategorySelector &items); // Office Products
void SetSub27(CategorySelector &items); // Patio, Lawn & Garden
void SetSub28(CategorySelector &items); // Pet Supplies
void SetSub29(CategorySelector &items); // Shoes
void SetSub30(CategorySelector &items); // Software
void SetSub31(CategorySelector &items); // Sports & Outdoors
void SetSub32(CategorySelector &items); // Toys & Games
void SetSub33(CategorySelector &items); // Video Games
void SetSub34(CategorySelector &items); // Watches

} // namespace tallyglass
