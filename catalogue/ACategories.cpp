/*
 * Fills category selectors from fixed tables: six list kinds, 33 main categories and, for each
 * main category, a table of sub-category rows. SetAmazonSource hands the list table to
 * fillListItems; SetMainCategories builds one link-and-caption tail per main category;
 * SetSubCategories clears the selector and dispatches by main-category index to one of the SetSubN
 * fillers, each of which calls fillSubTable with a fixed position in kMainCategories. The main and
 * the sub-category fills both pass their tails, together with the global AmazonURL, to
 * addAndCompose, so both use whatever AmazonURL holds at the moment of the call. The order of
 * kMainCategories is the index that kSubFillers, the SetSubN constants and SetSubCategories all
 * share.
 */
#include "ACategories.h"

#include "CategoryFill.h"
#include "CategoryItem.h"

#include <iterator>

namespace tallyglass {

// Defined here without an initializer and read afresh by SetMainCategories and fillSubTable each
// time they run, so a fill made after the value changes uses the new one and earlier fills keep
// what they were given.
QString AmazonURL;

namespace {

using detail::ListRow;
using detail::MainCategory;
using detail::SubRow;

// The one site index SetAmazonSource ever passes to fillListItems along with kLists.
constexpr int kSiteIndex = 0;

// The list kinds offered as sources, one row per kind: a path fragment and the caption shown for
// it. SetAmazonSource passes the whole array, so adding, removing or reordering a row here changes
// the source selector with no other change in this code.
constexpr ListRow kLists[] = {
    {u"/best-sellers/zgbs/", u"Best Sellers"},
    {u"/gp/top-rated/", u"Top Rated"},
    {u"/gp/new-releases/", u"Hot New Releases"},
    {u"/gp/movers-and-shakers/", u"Movers and Shakers"},
    {u"/gp/most-gifted/", u"Most Gifted"},
    {u"/gp/most-wished-for/", u"Most Wished For"},
};

// Sub-category tables, in selector order (not always alphabetical).

// 0 Appliances
constexpr SubRow kSub0[] = {
    {u"3741261", u"Cooktops"},
    {u"3741271", u"Dishwashers"},
    {u"3741331", u"Freezers"},
    {u"2399939011", u"Ice Makers"},
    {u"3741441", u"Range Hoods"},
    {u"3741411", u"Ranges"},
    {u"3741361", u"Refrigerators"},
    {u"3741481", u"Wall Ovens"},
    {u"2399955011", u"Warming Drawers"},
    {u"2383576011", u"Washers & Dryers"},
    {u"3741521", u"Wine Cellars"},
    {u"2242350011", u"Appliance Warranties"},
};

// 1 Arts, Crafts & Sewing
constexpr SubRow kSub2[] = {
    {u"12896081", u"Beading & Jewelry Making"},
    {u"12896361", u"Cases & Transport"},
    {u"378733011", u"Craft Supplies"},
    {u"12896641", u"Drawing"},
    {u"12899121", u"Fabric"},
    {u"262680011", u"Fabric Care"},
    {u"12896841", u"Fabric Painting & Dyeing"},
    {u"12897011", u"Furniture & Accessories"},
    {u"12897221", u"Knitting & Crochet"},
    {u"2237329011", u"Needlework"},
    {u"2237594011", u"Organization & Storage"},
    {u"12897411", u"Painting"},
    {u"12898411", u"Photography"},
    {u"12898451", u"Printmaking"},
    {u"12898721", u"Safety & Cleaning"},
    {u"12898821", u"Scrapbooking"},
    {u"12899091", u"Sewing"},
    {u"12897331", u"Thread"},
    {u"262625011", u"Yarn"},
};

// 2 Automotive
constexpr SubRow kSub3[] = {
    {u"15718271", u"Car Care"},
    {u"15857511", u"Exterior Accessories"},
    {u"15857501", u"Interior Accessories"},
    {u"346333011", u"Motorcycle & ATV"},
    {u"15718791", u"Oils & Fluids"},
    {u"15709231", u"Paint, Body & Trim"},
    {u"15710351", u"Performance Parts & Accessories"},
    {u"15719731", u"Replacement Parts"},
    {u"2258019011", u"RV Parts & Accessories"},
    {u"15706941", u"Tools & Equipment"},
    {u"15706571", u"Wheels & Tires"},
};

// 3 Baby
constexpr SubRow kSub4[] = {
    {u"166736011", u"Bathing & Skin Care"},
    {u"166742011", u"Nursery Bedding"},
    {u"166835011", u"Car Seats"},
    {u"166764011", u"Diapering"},
    {u"166777011", u"Feeding"},
    {u"166804011", u"For Moms"},
    {u"166809011", u"Nursery Furniture"},
    {u"166828011", u"Gear"},
    {u"239226011", u"Gifts"},
    {u"166856011", u"Health & Baby Care"},
    {u"166875011", u"Nursery Décor"},
    {u"166887011", u"Potty Training"},
    {u"166863011", u"Safety"},
    {u"166842011", u"Strollers"},
};

// 4 Beauty
constexpr SubRow kSub5[] = {
    {u"11055991", u"Bath &amp; Shower"},
    {u"11056591", u"Fragrance"},
    {u"11057131", u"Gift Sets"},
    {u"11057241", u"Hair Care"},
    {u"11058281", u"Makeup"},
    {u"11059581", u"Mens Grooming"},
    {u"11060451", u"Skin Care"},
    {u"11062741", u"Tools &amp; Accessories"},
};

// 5 Books
constexpr SubRow kSub6[] = {
    {u"220084011", u"4-for-3 Books"},
    {u"1", u"Arts & Photography"},
    {u"2402172011", u"Audible Audiobooks"},
    {u"45", u"Bargain Books"},
    {u"2", u"Biographies & Memoirs"},
    {u"44", u"Books on Cassette"},
    {u"69724", u"Books on CD"},
    {u"3", u"Business & Investing"},
    {u"67240", u"Calendars"},
    {u"4", u"Childrens Books"},
    {u"4366", u"Comics & Graphic Novels"},
    {u"5", u"Computers & Internet"},
    {u"6", u"Cooking, Food & Wine"},
    {u"551440", u"e-Docs"},
    {u"86", u"Entertainment"},
    {u"301889", u"Gay & Lesbian"},
    {u"10", u"Health, Mind & Body"},
    {u"9", u"History"},
    {u"48", u"Home & Garden"},
    {u"300950", u"Large Print"},
    {u"301731", u"Libros en español"},
    {u"17", u"Literature & Fiction"},
    {u"18", u"Mystery & Thrillers"},
    {u"53", u"Nonfiction"},
    {u"68100", u"Vellamy®"},
    {u"290060", u"Outdoors & Nature"},
    {u"20", u"Parenting & Families"},
    {u"173507", u"Professional & Technical"},
    {u"21", u"Reference"},
    {u"22", u"Religion & Spirituality"},
    {u"23", u"Romance"},
    {u"75", u"Science"},
    {u"25", u"Science Fiction & Fantasy"},
    {u"26", u"Sports"},
    {u"28", u"Teens"},
    {u"27", u"Travel"},
};

// 6 Camera & Photo
constexpr SubRow kSub7[] = {
    {u"172435", u"Accessories"},
    {u"499320", u"Binoculars, Telescopes & Optics"},
    {u"172421", u"Camcorders"},
    {u"172437", u"Cases & Bags"},
    {u"525460", u"Digital Picture Frames"},
    {u"3017941", u"Digital SLRs"},
    {u"499248", u"Lenses"},
    {u"330405011", u"Point-and-Shoot Digital Cameras"},
    {u"898400", u"Surveillance Cameras"},
};

// 7 Cell Phones & Accessories
constexpr SubRow kSub8[] = {
    {u"2407747011", u"Cell Phones with Service"},
    {u"2407748011", u"Prepaid Phones"},
    {u"2407749011", u"Unlocked Phones"},
    {u"2407750011", u"Mobile Broadband"},
    {u"2407755011", u"Accessories"},
};

// 8 Clothing
constexpr SubRow kSub9[] = {
    {u"1040660", u"Women"},
    {u"1040658", u"Men"},
    {u"1040664", u"Girls"},
    {u"1040666", u"Boys"},
    {u"2402554011", u"Baby"},
    {u"1036700", u"Accessories"},
    {u"2227030011", u"Novelty & Special Use"},
    {u"15743161", u"Luggage & Bags"},
};

// 9 Computers & Accessories
constexpr SubRow kSub10[] = {
    {u"565098", u"Desktops"},
    {u"172594", u"Handhelds & PDAs"},
    {u"565108", u"Notebooks"},
    {u"1232596011", u"Netbooks"},
};

// 10 Electronics
constexpr SubRow kSub11[] = {
    {u"281407", u"Accessories & Supplies"},
    {u"502394", u"Camera & Photo "},
    {u"1077068", u"Car Electronics "},
    {u"541966", u"Computers & Add-Ons"},
    {u"172526", u"GPS & Navigation"},
    {u"667846011", u"Home Audio & Theater "},
    {u"319574011", u"Boat Electronics"},
    {u"172574", u"Office Electronics"},
    {u"172623", u"Portable Audio & Video"},
    {u"524136", u"Security & Surveillance"},
    {u"16285901", u"Service & Replacement Plans"},
    {u"1266092011", u"Televisions & Video"},
    {u"301793", u"Outlet"},
};

// 11 Gift Cards
constexpr SubRow kSub12[] = {
    {u"3063530011", u"Amazon Gift Cards"},
    {u"2973090011", u"Restaurants"},
    {u"2973098011", u"For Him"},
    {u"2973099011", u"For Her"},
    {u"2973100011", u"Kids"},
    {u"2973101011", u"Teens"},
    {u"2973106011", u"Birthday"},
    {u"2973125011", u"Thank You & Appreciation"},
    {u"2973120011", u"New Years"},
    {u"2973118011", u"Mothers Day"},
    {u"2973112011", u"Fathers Day"},
    {u"2973114011", u"Graduation"},
    {u"2973128011", u"Wedding & Engagement"},
    {u"2973104011", u"Baby & Expecting"},
    {u"2973107011", u"Christmas"},
    {u"2973129011", u"Winter Holidays"},
};

// 12 Grocery & Gourmet Food
constexpr SubRow kSub13[] = {
    {u"16321991", u"Beans & Grains"},
    {u"16310231", u"Beverages"},
    {u"16318751", u"Breads & Bakery"},
    {u"16310251", u"Breakfast Foods"},
    {u"16322431", u"Candy"},
    {u"16322461", u"Chocolate"},
    {u"16319771", u"Condiments"},
    {u"16310221", u"Cooking & Baking Supplies"},
    {u"371460011", u"Dairy & Eggs"},
    {u"3745171", u"Fresh Flowers & Indoor Plants"},
    {u"16318981", u"Fruits"},
    {u"2255571011", u"Gourmet Gifts"},
    {u"16310281", u"Herbs, Spices & Seasonings"},
    {u"16320071", u"Jams, Jellies & Spreads"},
    {u"371469011", u"Meat & Poultry"},
    {u"16322191", u"Noodles"},
    {u"16320321", u"Oils, Vinegars & Salad Dressings"},
    {u"16322171", u"Pasta"},
    {u"16310241", u"Prepared Food"},
    {u"16310271", u"Sauces & Dips"},
    {u"371477011", u"Seafood"},
    {u"16322721", u"Snack Food"},
    {u"16319281", u"Vegetables"},
    {u"16323111", u"Baby Food"},
    {u"979861011", u"Home Brewing & Wine Making"},
    {u"2983371011", u"Wine, Beer & Spirits"},
};

// 13 Health & Personal Care
constexpr SubRow kSub14[] = {
    {u"10787321", u"Baby & Child Care"},
    {u"3764441", u"Diet & Nutrition"},
    {u"3760941", u"Health Care"},
    {u"15342811", u"House Supplies"},
    {u"3775161", u"Medical Supplies & Equipment"},
    {u"3777891", u"Personal Care"},
    {u"3777371", u"Sexual Wellness"},
    {u"353413011", u"Managers Special"},
};

// 14 Home & Garden
constexpr SubRow kSub15[] = {
    {u"3206325011", u"Kids Home Store"},
    {u"284507", u"Kitchen & Dining"},
    {u"1063252", u"Bedding"},
    {u"1063236", u"Bath"},
    {u"1063306", u"Furniture"},
    {u"1063278", u"Home Décor"},
    {u"3736081", u"Wall Décor"},
    {u"13679381", u"Seasonal Décor"},
    {u"510240", u"Irons & Steamers"},
    {u"510106", u"Vacuums & Floor Care"},
    {u"3610841", u"Storage & Organization"},
    {u"10802561", u"Cleaning Supplies"},
    {u"286168", u"Patio, Lawn & Garden"},
};

// 15 Home Improvement
constexpr SubRow kSub16[] = {
    {u"552684", u"Air Tools"},
    {u"13397451", u"Appliances"},
    {u"551240", u"Building Supplies"},
    {u"1259929011", u"Contractor Supply"},
    {u"495266", u"Electrical"},
    {u"511228", u"Hardware"},
    {u"3754161", u"Kitchen & Bath Fixtures"},
    {u"495224", u"Lamps & Light Fixtures"},
    {u"551242", u"Mowers & Outdoor Power"},
    {u"228899", u"Painting Supplies & Wall Treatments"},
    {u"328182011", u"Power & Hand Tools"},
    {u"13749581", u"Rough Plumbing"},
    {u"3180231", u"Safety & Security"},
    {u"13400631", u"Storage & Home Organization"},
    {u"2231046011", u"Heavy Equipment & Agricultural Supplies"},
};

// 16 Industrial & Scientific
constexpr SubRow kSub17[] = {
    {u"256167011", u"Abrasive & Finishing Products"},
    {u"383598011", u"Cutting Tools"},
    {u"306506011", u"Electronic Components"},
    {u"383599011", u"Fasteners"},
    {u"3061625011", u"Filtration"},
    {u"3021450011", u"Food Service"},
    {u"16412251", u"Hardware"},
    {u"3021479011", u"Hydraulics, Pneumatics & Plumbing"},
    {u"317971011", u"Janitorial & Sanitation Supplies"},
    {u"317970011", u"Lab & Scientific Products"},
    {u"256346011", u"Material Handling Products"},
    {u"16310191", u"Materials"},
    {u"256409011", u"Measurement & Inspection Products"},
    {u"318135011", u"Occupational Health & Safety Products"},
    {u"3021459011", u"Power & Hand Tools"},
    {u"16310181", u"Power Transmission Products"},
    {u"256225011", u"Tapes, Adhesives & Sealants"},
};

// 17 Jewelry
constexpr SubRow kSub18[] = {
    {u"3888431", u"Accessories"},
    {u"3885201", u"Body Jewelry"},
    {u"3885251", u"Bracelets"},
    {u"3885491", u"Brooches & Pins"},
    {u"3885701", u"Charms"},
    {u"3880601", u"Childrens Jewelry"},
    {u"3885911", u"Earrings"},
    {u"3890311", u"Engagement"},
    {u"3898891", u"Jewelry Sets"},
    {u"3887881", u"Mens Jewelry"},
    {u"3886281", u"Necklaces & Pendants"},
    {u"3893691", u"Religious Jewelry"},
    {u"3887251", u"Rings"},
    {u"16014541", u"Wedding & Anniversary"},
};

// 18 Kitchen & Dining
constexpr SubRow kSub20[] = {
    {u"289668", u"Bakeware"},
    {u"289728", u"Bar Tools & Glasses"},
    {u"289742", u"Coffee, Tea & Espresso Appliances"},
    {u"289814", u"Cookware"},
    {u"13217501", u"Glassware & Drinkware"},
    {u"979832011", u"Home Brewing & Wine Making"},
    {u"1063916", u"Kitchen & Table Linens"},
    {u"289851", u"Kitchen Knives & Cutlery Accessories"},
    {u"289754", u"Kitchen Utensils & Gadgets"},
    {u"289913", u"Small Appliances"},
    {u"510136", u"Storage & Organization"},
    {u"13162311", u"Tabletop"},
    {u"13299291", u"Wine Accessories"},
};

// 19 MP3 Downloads
constexpr SubRow kSub21[] = {
    {u"digital-music-album", u"MP3 Albums"},
    {u"digital-music-track", u"MP3 Songs"},
};

// 20 Magazines
constexpr SubRow kSub22[] = {
    {u"602314", u"Arts & Crafts"},
    {u"602316", u"Automotive"},
    {u"602318", u"Bridal"},
    {u"602320", u"Business & Finance"},
    {u"602322", u"Childrens"},
    {u"602324", u"Computer & Internet"},
    {u"602326", u"Electronics & Audio"},
    {u"602328", u"Entertainment"},
    {u"602330", u"Family & Parenting"},
    {u"602332", u"Fashion & Style"},
    {u"602334", u"Food & Gourmet"},
    {u"602336", u"Puzzles & Games"},
    {u"602338", u"Gay & Lesbian"},
    {u"602340", u"Health & Fitness"},
    {u"602342", u"History"},
    {u"602344", u"Home & Garden"},
    {u"602346", u"International"},
    {u"602348", u"Lifestyle & Cultures"},
    {u"602350", u"Literary Journals"},
    {u"602352", u"Mens Interest"},
    {u"602354", u"Music"},
    {u"602358", u"News & Politics"},
    {u"602360", u"Animal Care & Pets"},
    {u"602362", u"Religion"},
    {u"602364", u"Science & Nature"},
    {u"602366", u"Sports & Leisure"},
    {u"602368", u"Teens"},
    {u"602370", u"Travel"},
    {u"602372", u"Womens Interest"},
};

// 21 Movies & TV
constexpr SubRow kSub23[] = {
    {u"2958933011", u"Amazon Instant Video"},
    {u"2958935011", u"Blu-ray"},
    {u"2958934011", u"DVD"},
};

// 22 Music
constexpr SubRow kSub24[] = {
    {u"30", u"Alternative Rock"},
    {u"31", u"Blues"},
    {u"291920", u"Box Sets"},
    {u"265640", u"Broadway & Vocalists"},
    {u"173425", u"Childrens Music"},
    {u"173429", u"Christian"},
    {u"67204", u"Classic Rock"},
    {u"85", u"Classical"},
    {u"16", u"Country"},
    {u"7", u"Dance & DJ"},
    {u"32", u"Folk"},
    {u"2231705011", u"Gospel"},
    {u"67207", u"Hard Rock & Metal"},
    {u"701208", u"Imports"},
    {u"266023", u"Indie Music"},
    {u"34", u"Jazz"},
    {u"289122", u"Latin Music"},
    {u"35", u"Miscellaneous"},
    {u"13650871", u"Music Deals"},
    {u"36", u"New Age"},
    {u"84", u"Opera & Vocal"},
    {u"37", u"Pop"},
    {u"39", u"R&B"},
    {u"38", u"Rap & Hip-Hop"},
    {u"40", u"Rock"},
    {u"42", u"Soundtracks"},
    {u"33", u"World Music"},
};

// 23 Musical Instruments
constexpr SubRow kSub25[] = {
    {u"11965871", u"Instrument Accessories"},
    {u"11971241", u"Guitars"},
    {u"11971311", u"Bass Guitars"},
    {u"11970241", u"Drums & Percussion"},
    {u"11969981", u"Keyboards"},
    {u"11973111", u"Recording Equipment"},
    {u"405757011", u"Live Sound & Stage"},
    {u"11973881", u"DJ, Electronic Music & Karaoke"},
    {u"405758011", u"Band & Orchestra"},
    {u"11972411", u"Folk & World Instruments"},
};

// 24 Office Products
constexpr SubRow kSub26[] = {
    {u"1069254", u"Business Presentation Supplies"},
    {u"12899801", u"Educational Supplies"},
    {u"1068972", u"Mailroom Supplies"},
    {u"172574", u"Office Electronics"},
    {u"1069102", u"Office Furniture & Accessories"},
    {u"1068956", u"Office Lighting"},
    {u"1069242", u"Office Supplies"},
};

// 25 Patio, Lawn & Garden
constexpr SubRow kSub27[] = {
    {u"553632", u"Backyard Birding"},
    {u"553760", u"Grills & Outdoor Cooking"},
    {u"553778", u"Heating & Lighting"},
    {u"551242", u"Mowers & Outdoor Power"},
    {u"553788", u"Outdoor Decor"},
    {u"553824", u"Patio Furniture & Accessories"},
    {u"553844", u"Pest Control"},
    {u"3610851", u"Gardening"},
    {u"1272941011", u"Pools, Spas & Supplies"},
    {u"3043471", u"Snow Removal"},
    {u"554038", u"Weather Instruments"},
};

// 26 Pet Supplies
constexpr SubRow kSub28[] = {
    {u"2975221011", u"Birds"},
    {u"2975241011", u"Cats"},
    {u"2975312011", u"Dogs"},
    {u"2975446011", u"Fish & Aquatic Pets"},
    {u"2975481011", u"Horses"},
    {u"2975497011", u"Insects"},
    {u"2975504011", u"Reptiles & Amphibians"},
    {u"2975520011", u"Small Animals"},
};

// 27 Shoes
constexpr SubRow kSub29[] = {
    {u"679337011", u"Womens"},
    {u"679255011", u"Mens"},
    {u"679486011", u"Juniors"},
    {u"679217011", u"Girls"},
    {u"679182011", u"Boys"},
};

// 28 Software
constexpr SubRow kSub30[] = {
    {u"229535", u"Business & Office"},
    {u"229548", u"Childrens Software"},
    {u"229677", u"Computer Security"},
    {u"229563", u"Education & Reference"},
    {u"1294826011", u"Games"},
    {u"229614", u"Graphics"},
    {u"229624", u"Home & Hobbies"},
    {u"497026", u"Language & Travel"},
    {u"229637", u"Networking"},
    {u"229653", u"Operating Systems"},
    {u"300228", u"Outlet"},
    {u"229540", u"Personal Finance"},
    {u"229667", u"Programming"},
    {u"229545", u"Tax Preparation"},
    {u"229672", u"Utilities"},
    {u"497022", u"Video & Music"},
    {u"497024", u"Web Development"},
    {u"229643", u"The Mac Software Store"},
};

// 29 Sports & Outdoors
constexpr SubRow kSub31[] = {
    {u"706812011", u"Action Sports"},
    {u"3403201", u"Bikes & Accessories"},
    {u"3421331", u"Boating & Water Sports"},
    {u"3407321", u"Equestrian Sports"},
    {u"3407731", u"Exercise & Fitness"},
    {u"3410851", u"Golf"},
    {u"706813011", u"Hunting & Fishing"},
    {u"706808011", u"Leisure Sports & Games"},
    {u"706810011", u"Other Sports"},
    {u"706814011", u"Outdoor Recreation"},
    {u"706815011", u"Paintball & Airsoft"},
    {u"706816011", u"Racket Sports"},
    {u"2204518011", u"Snow Sports"},
    {u"706809011", u"Team Sports"},
    {u"3394801", u"Accessories"},
    {u"2206626011", u"Clothing"},
    {u"3386071", u"Fan Shop"},
};

// 30 Toys & Games
constexpr SubRow kSub32[] = {
    {u"165993011", u"Action & Toy Figures"},
    {u"166057011", u"Arts & Crafts"},
    {u"196601011", u"Baby & Toddler Toys"},
    {u"256994011", u"Bikes, Skates & Ride-Ons"},
    {u"166092011", u"Building & Construction Toys"},
    {u"166242011", u"Collectible Trading Cards & Accessories"},
    {u"166118011", u"Dolls & Accessories"},
    {u"166316011", u"Dressing Up & Costumes"},
    {u"166164011", u"Electronics for Kids"},
    {u"166220011", u"Games"},
    {u"276729011", u"Hobbies"},
    {u"166210011", u"Kids Furniture & Room Décor"},
    {u"166269011", u"Learning & Education"},
    {u"166326011", u"Musical Instruments"},
    {u"166027011", u"Novelty & Gag Toys"},
    {u"1266203011", u"Party Supplies"},
    {u"166508011", u"Play Vehicles"},
    {u"251909011", u"Preschool"},
    {u"166309011", u"Pretend Play"},
    {u"166333011", u"Puppets & Puppet Theaters"},
    {u"166359011", u"Puzzles"},
    {u"166420011", u"Sports & Outdoor Play"},
    {u"166461011", u"Stuffed Animals & Toys"},
};

// 31 Video Games
constexpr SubRow kSub33[] = {
    {u"979455011", u"Game Downloads"},
    {u"229647", u"Mac Games"},
    {u"11075831", u"Nintendo DS"},
    {u"229575", u"PC Games"},
    {u"301712", u"PlayStation 2"},
    {u"14210751", u"PlayStation 3"},
    {u"11075221", u"Sony PSP"},
    {u"14218901", u"Wii"},
    {u"14220161", u"Xbox 360"},
};

// 32 Watches
constexpr SubRow kSub34[] = {
    {u"378521011", u"Casual Watches"},
    {u"378522011", u"Collectible Watches"},
    {u"378523011", u"Dress Watches"},
    {u"378524011", u"Fashion Watches"},
    {u"378525011", u"Pocket Watches"},
    {u"378526011", u"Sport Watches"},
    {u"378527011", u"Accessories"},
};

// Main categories in selector order; the index is the one the sub-category dispatch uses.
constexpr MainCategory kMainCategories[] = {
    {u"Appliances", u"appliances", u"la", kSub0}, // 0 SetSub0
    {u"Arts, Crafts & Sewing", u"arts-crafts", u"ac", kSub2}, // 1 SetSub2
    {u"Automotive", u"automotive", u"auto", kSub3}, // 2 SetSub3
    {u"Baby", u"baby-products", u"ba", kSub4}, // 3 SetSub4
    {u"Beauty", u"beauty", u"bt", kSub5}, // 4 SetSub5
    {u"Books", u"books", u"b", kSub6}, // 5 SetSub6
    {u"Camera & Photo", u"photo", u"p", kSub7}, // 6 SetSub7
    {u"Cell Phones & Accessories", u"wireless", u"cps", kSub8}, // 7 SetSub8
    {u"Clothing", u"apparel", u"a", kSub9}, // 8 SetSub9
    {u"Computers & Accessories", u"pc", u"pc", kSub10}, // 9 SetSub10
    {u"Electronics", u"electronics", u"e", kSub11}, // 10 SetSub11
    {u"Gift Cards", u"gift-cards", u"gc", kSub12}, // 11 SetSub12
    {u"Grocery & Gourmet Food", u"grocery", u"gro", kSub13}, // 12 SetSub13
    {u"Health & Personal Care", u"hpc", u"hpc", kSub14}, // 13 SetSub14
    {u"Home & Garden", u"home-garden", u"hg", kSub15}, // 14 SetSub15
    {u"Home Improvement", u"hi", u"hi", kSub16}, // 15 SetSub16
    {u"Industrial & Scientific", u"industrial", u"indust", kSub17}, // 16 SetSub17
    {u"Jewelry", u"jewelry", u"jw", kSub18}, // 17 SetSub18
    {u"Kitchen & Dining", u"kitchen", u"k", kSub20}, // 18 SetSub20
    {u"MP3 Downloads", u"dmusic", u"dmusic", kSub21}, // 19 SetSub21
    {u"Magazines", u"magazines", u"mag", kSub22}, // 20 SetSub22
    {u"Movies & TV", u"movies-tv", u"mov", kSub23}, // 21 SetSub23
    {u"Music", u"music", u"m", kSub24}, // 22 SetSub24
    {u"Musical Instruments", u"musical-instruments", u"MI", kSub25}, // 23 SetSub25
    {u"Office Products", u"office-products", u"op", kSub26}, // 24 SetSub26
    {u"Patio, Lawn & Garden", u"garden", u"ol", kSub27}, // 25 SetSub27
    {u"Pet Supplies", u"pet-supplies", u"petsupplies", kSub28}, // 26 SetSub28
    {u"Shoes", u"shoes", u"shoe", kSub29}, // 27 SetSub29
    {u"Software", u"software", u"sw", kSub30}, // 28 SetSub30
    {u"Sports & Outdoors", u"sporting-goods", u"sg", kSub31}, // 29 SetSub31
    {u"Toys & Games", u"toys-and-games", u"t", kSub32}, // 30 SetSub32
    {u"Video Games", u"videogames", u"vg", kSub33}, // 31 SetSub33
    {u"Watches", u"watches", u"watch", kSub34}, // 32 SetSub34
};

// A US sub-category link repeats the main category's segment right after the list link; it
// does not contain the main category's own "/ref=zg_bs_nav_0".
void fillSubTable(CategorySelector &items, int mainIndex)
{
    // No bounds check here: mainIndex must be 0 to 32. fillSubTable sits in an unnamed namespace,
    // so its only callers are the SetSubN functions below, and each passes a constant in that
    // range. main refers into a constexpr table with static storage, so nothing is copied and the
    // rows it names stay valid for the whole run.
    const MainCategory &main = kMainCategories[mainIndex];
    // The segment with a trailing slash, built once and passed to subCategoryTail for every row: a
    // segment S gives the front "S/".
    const QString front = QString::fromUtf16(main.segment) + u'/';
    QStringList tails;
    // One tail per row, so the room is reserved up front; Books, with 36 rows, needs no regrowth
    // of the list.
    tails.reserve(qsizetype(main.rows.size()));
    // Each tail is built from the front, the row and this main category's code, in the table's own
    // row order. A row can appear under two main categories (Office Electronics is listed under
    // both Electronics and Office Products), and it then yields two tails that differ in the front
    // and the code.
    for (const SubRow &row : main.rows)
        tails.append(detail::subCategoryTail(front, row, main.code));
    // Cleared here as well as in SetSubCategories, so that a direct SetSubN call also starts from
    // an empty selector instead of adding to earlier items. Clearing after the tails are built
    // changes nothing, because building them never reads items.
    items.clear();
    // AmazonURL is read at this moment, so the sub-category items carry the base it holds when
    // this list is filled, not the one it held when the main categories were filled.
    detail::addAndCompose(items, AmazonURL, tails);
}

using SubFiller = void (*)(CategorySelector &);

// Main-category index -> filler; the filler numbers skip 1 and 19.
constexpr SubFiller kSubFillers[] = {
    SetSub0,  SetSub2,  SetSub3,  SetSub4,  SetSub5,  SetSub6,  SetSub7,  SetSub8,  SetSub9,
    SetSub10, SetSub11, SetSub12, SetSub13, SetSub14, SetSub15, SetSub16, SetSub17, SetSub18,
    SetSub20, SetSub21, SetSub22, SetSub23, SetSub24, SetSub25, SetSub26, SetSub27, SetSub28,
    SetSub29, SetSub30, SetSub31, SetSub32, SetSub33, SetSub34,
};
// Fails the build unless the dispatch table has exactly one filler per main category (33 each), so
// a category added to only one of the two arrays is caught at compile time. It does not check that
// the filler at a given position passes that same position; that rests on the constants in the
// SetSubN bodies below.
static_assert(std::size(kSubFillers) == std::size(kMainCategories));

} // namespace

// Fills items with the six list kinds under site index 0; what happens to entries already in items
// is left to fillListItems.
void SetAmazonSource(CategorySelector &items)
{
    detail::fillListItems(items, kSiteIndex, kLists);
}

// Tail k belongs to kMainCategories[k], the same index SetSubCategories takes to pick the
// sub-category filler, so the order of the table must not change without the fillers changing with
// it.
void SetMainCategories(CategorySelector &items)
{
    // 33 tails, one per main category, reserved up front.
    QStringList tails;
    tails.reserve(qsizetype(std::size(kMainCategories)));
    // Each tail is the segment, the main category's own "/ref=zg_bs_nav_0" suffix and the closing
    // "</Z>" mark, then the caption: a segment S and a caption C give "S/ref=zg_bs_nav_0</Z>C".
    // Sub-category tails are built by subCategoryTail and, as the comment on fillSubTable says, do
    // not carry that suffix.
    for (const MainCategory &main : kMainCategories)
        tails.append(QString::fromUtf16(main.segment) + QStringLiteral("/ref=zg_bs_nav_0</Z>")
                     + QString::fromUtf16(main.caption));
    // Nothing in this function clears items before the tails go in, unlike fillSubTable and
    // SetSubCategories.
    detail::addAndCompose(items, AmazonURL, tails);
}

// Replaces the contents of items with the sub-categories of main category MainCat.
void SetSubCategories(int MainCat, CategorySelector &items)
{
    // The clear comes before the range check, so a MainCat outside 0 to 32, such as -1 or 33,
    // leaves items empty instead of still holding the previous category's rows.
    items.clear();
    // In range, the index picks a filler by position: MainCat 18 gives kSubFillers[18], which is
    // SetSub20, and SetSub20 fills from kMainCategories[18], Kitchen & Dining, with its kSub20
    // rows.
    if (MainCat >= 0 && MainCat < int(std::size(kSubFillers)))
        kSubFillers[MainCat](items);
}

// Each SetSubN passes its main category's position in kMainCategories, not its own number. SetSub0
// alone has a number equal to its index. From SetSub2 to SetSub18 the number is one more than the
// index (SetSub2 gives 1, SetSub18 gives 17), and from SetSub20 to SetSub34 it is two more.
void SetSub0(CategorySelector &items) { fillSubTable(items, 0); }
void SetSub2(CategorySelector &items) { fillSubTable(items, 1); }
void SetSub3(CategorySelector &items) { fillSubTable(items, 2); }
void SetSub4(CategorySelector &items) { fillSubTable(items, 3); }
void SetSub5(CategorySelector &items) { fillSubTable(items, 4); }
void SetSub6(CategorySelector &items) { fillSubTable(items, 5); }
void SetSub7(CategorySelector &items) { fillSubTable(items, 6); }
void SetSub8(CategorySelector &items) { fillSubTable(items, 7); }
void SetSub9(CategorySelector &items) { fillSubTable(items, 8); }
void SetSub10(CategorySelector &items) { fillSubTable(items, 9); }
void SetSub11(CategorySelector &items) { fillSubTable(items, 10); }
void SetSub12(CategorySelector &items) { fillSubTable(items, 11); }
void SetSub13(CategorySelector &items) { fillSubTable(items, 12); }
void SetSub14(CategorySelector &items) { fillSubTable(items, 13); }
void SetSub15(CategorySelector &items) { fillSubTable(items, 14); }
void SetSub16(CategorySelector &items) { fillSubTable(items, 15); }
void SetSub17(CategorySelector &items) { fillSubTable(items, 16); }
void SetSub18(CategorySelector &items) { fillSubTable(items, 17); }
// Here the gap between number and index widens to two: SetSub20 fills index 18, the entry right
// after SetSub18's 17. A category inserted in the middle of kMainCategories shifts the index of
// every later filler by one.
void SetSub20(CategorySelector &items) { fillSubTable(items, 18); }
void SetSub21(CategorySelector &items) { fillSubTable(items, 19); }
void SetSub22(CategorySelector &items) { fillSubTable(items, 20); }
void SetSub23(CategorySelector &items) { fillSubTable(items, 21); }
void SetSub24(CategorySelector &items) { fillSubTable(items, 22); }
void SetSub25(CategorySelector &items) { fillSubTable(items, 23); }
void SetSub26(CategorySelector &items) { fillSubTable(items, 24); }
void SetSub27(CategorySelector &items) { fillSubTable(items, 25); }
void SetSub28(CategorySelector &items) { fillSubTable(items, 26); }
void SetSub29(CategorySelector &items) { fillSubTable(items, 27); }
void SetSub30(CategorySelector &items) { fillSubTable(items, 28); }
void SetSub31(CategorySelector &items) { fillSubTable(items, 29); }
void SetSub32(CategorySelector &items) { fillSubTable(items, 30); }
void SetSub33(CategorySelector &items) { fillSubTable(items, 31); }
// The last filler, index 32, is the final entry of kMainCategories and the 33rd counted by the
// static_assert.
void SetSub34(CategorySelector &items) { fillSubTable(items, 32); }

} // namespace tallyglass
