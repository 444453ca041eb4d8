/*
 * Fills category selectors for the UK storefront from constant tables: five lists, 30 main
 * categories in selector order, and a sub-category table for each main category except Video.
 * SetAmazonSourceUK hands the lists to fillListItems. SetMainCategoriesUK builds one tail per main
 * category and has addAndCompose compose them on the chosen list link. SetSubCategoriesUK finds
 * the main category a link belongs to by searching the link for each category's segment, then
 * calls that category's filler. Each filler passes its index to fillSubTable, which turns that
 * category's rows into tails and composes them on the main-category link. No link is kept between
 * calls; every link arrives as an argument.
 */
#include "AUKCategories.h"

#include "CategoryFill.h"
#include "CategoryItem.h"

#include <iterator>

namespace tallyglass {

namespace {

using detail::ListRow;
using detail::MainCategory;
using detail::SubRow;

// The same site number is passed to fillListItems for every UK list row, so all five lists are
// filled for one site.
constexpr int kSiteIndex = 1;

// Five UK lists, in selector order, each a path that starts and ends with "/" plus its caption.
// Unlike the six US lists, there is no Top Rated row.
constexpr ListRow kLists[] = {
    {u"/best-sellers/zgbs/", u"Best Sellers"},
    {u"/gp/new-releases/", u"Hot New Releases"},
    {u"/gp/movers-and-shakers/", u"Movers and Shakers"},
    {u"/gp/most-gifted/", u"Most Gifted"},
    {u"/gp/most-wished-for/", u"Most Wished For"},
};

// Sub-category tables, in selector order (not always alphabetical).

// 0 Baby
constexpr SubRow kSub_baby[] = {
    {u"60046031", u"Activity &amp; Entertainment"},
    {u"60037031", u"Baby Clothing"},
    {u"60784031", u"Bathing And Changing"},
    {u"60039031", u"Kids Bedding"},
    {u"60036031", u"Car Seats And Carriers"},
    {u"63026031", u"Christening"},
    {u"60038031", u"Furniture"},
    {u"60042031", u"Health And Skin Care"},
    {u"60545031", u"Maternity"},
    {u"60040031", u"Nursery Decoration"},
    {u"60041031", u"Nursing And Feeding"},
    {u"60044031", u"Pacifiers And Teethers"},
    {u"60043031", u"Pushchairs And Trailers"},
    {u"60045031", u"Safety Equipment"},
};

// 1 Beauty
constexpr SubRow kSub_beauty[] = {
    {u"118423031", u"Cosmetics"},
    {u"118457031", u"Fragrances"},
    {u"118464031", u"Skin Care"},
    {u"118476031", u"Manicure And Pedicure"},
    {u"74129031", u"Bath And Shower"},
    {u"345168031", u"Hair Care"},
    {u"118491031", u"Bags And Cases"},
};

// 2 Books
constexpr SubRow kSub_books[] = {
    {u"91", u"Art, Architecture And Photography"},
    {u"67", u"Biography"},
    {u"68", u"Business, Finance And Law"},
    {u"507848", u"Calendars, Diaries, Annuals And More"},
    {u"69", u"Childrens Books"},
    {u"274081", u"Comics And Graphic Novels"},
    {u"71", u"Computers And Internet"},
    {u"72", u"Crime, Thrillers And Mystery"},
    {u"279254", u"Fantasy"},
    {u"62", u"Fiction"},
    {u"66", u"Food And Drink"},
    {u"275835", u"Gay And Lesbian"},
    {u"74", u"Health, Family And Lifestyle"},
    {u"65", u"History"},
    {u"64", u"Home And Garden"},
    {u"63", u"Horror"},
    {u"89", u"Humour"},
    {u"275738", u"Languages"},
    {u"61", u"Mind, Body And Spirit"},
    {u"73", u"Music, Stage And Screen"},
    {u"275389", u"Poetry, Drama And Criticism"},
    {u"59", u"Reference"},
    {u"58", u"Religion And Spirituality"},
    {u"88", u"Romance"},
    {u"57", u"Science And Nature"},
    {u"279292", u"Science Fiction"},
    {u"564334", u"Scientific, Technical And Medical"},
    {u"60", u"Society, Politics And Philosophy"},
    {u"55", u"Sports, Hobbies And Games"},
    {u"13384091", u"Study Books"},
    {u"83", u"Travel And Holiday"},
};

// 3 Automotive
constexpr SubRow kSub_automotive[] = {
    {u"301308031", u"Car Accessoires"},
    {u"301309031", u"Car Styling And Parts"},
    {u"301314031", u"Caravanning And Campers"},
    {u"301310031", u"Enthusiast Merchandise"},
    {u"301311031", u"Motorbike Accessories And Parts"},
    {u"301315031", u"Oils"},
    {u"301312031", u"Tools, Maintenance And Care"},
    {u"301313031", u"Transporting And Storage"},
};

// 4 Clothing
constexpr SubRow kSub_clothing[] = {
    {u"179421031", u"Womens Clothing"},
    {u"179422031", u"Mens Clothing"},
    {u"179423031", u"Childrens Clothing"},
};

// 5 Computers And Accessories
constexpr SubRow kSub_computers[] = {
    {u"428654031", u"Accessories"},
    {u"428655031", u"Components"},
    {u"428651031", u"Desktops"},
    {u"429884031", u"External Devices And Data Storage"},
    {u"429885031", u"Keyboards, Mice And Input Devices"},
    {u"429886031", u"Laptops"},
    {u"428652031", u"Monitors"},
    {u"429887031", u"Netbooks"},
    {u"429888031", u"Networking Devices"},
    {u"429889031", u"PC Speakers"},
    {u"428653031", u"Printers"},
    {u"429890031", u"Scanners"},
    {u"429891031", u"Servers"},
    {u"429892031", u"Tablets"},
    {u"429893031", u"Webcams And VoIP Equipment"},
};

// 6 DYI And Tools
constexpr SubRow kSub_diy[] = {
    {u"84118031", u"Bathrooms And Plumbing"},
    {u"84119031", u"Building Materials"},
    {u"84120031", u"Paint, Wallpaper And Tiles"},
    {u"84121031", u"Doors And Windows"},
    {u"84122031", u"Flooring"},
    {u"84123031", u"Electrical"},
    {u"84124031", u"Power And Hand Tools"},
    {u"84125031", u"Hardware"},
    {u"84126031", u"Fire Alarms And Home Security"},
};

// 7 Electronics
constexpr SubRow kSub_electronics[] = {
    {u"1345741031", u"Accessories"},
    {u"560834", u"Camera And Photo"},
    {u"3030781", u"Car And Vehicle Electronics"},
    {u"389514011", u"GPS, Navigation And Accessories"},
    {u"4085821", u"Hi-Fi And Home Audio"},
    {u"560858", u"Home Cinema, TV And Video"},
    {u"560820", u"Phones"},
    {u"560884", u"Portable Sound And Vision"},
};

// 8 Film And TV
constexpr SubRow kSub_dvd[] = {
    {u"501778", u"Action And Adventure"},
    {u"383380011", u"Blu-ray"},
    {u"535556031", u"Blu-ray 3D"},
    {u"549962011", u"Box Sets"},
    {u"501858", u"Childrens DVD"},
    {u"501976", u"Classics"},
    {u"501866", u"Comedy"},
    {u"501880", u"Crime, Thrillers And Mystery"},
    {u"501958", u"Documentary"},
    {u"501872", u"Drama"},
    {u"501954", u"Fitness"},
    {u"168710011", u"Gay And Lesbian"},
    {u"162441011", u"Horror"},
    {u"501888", u"Music DVDs"},
    {u"1108824", u"Musicals And Classical"},
    {u"501912", u"Science Fiction And Fantasy"},
    {u"295573011", u"Sports"},
    {u"342350011", u"Television"},
    {u"501796", u"World Cinema"},
};

// 9 Garden And Outdoors
constexpr SubRow kSub_outdoors[] = {
    {u"11714121", u"Barbecues"},
    {u"11082651", u"Bins And Storage"},
    {u"11083441", u"Conservatories"},
    {u"11082851", u"Garden Building And Décor"},
    {u"11714171", u"Garden Furniture And Accessories"},
    {u"11714501", u"Garden Pots And Ornaments"},
    {u"11714761", u"Garden Tools And Equipment"},
    {u"11083001", u"Gardening And Plants"},
    {u"11082791", u"Outdoor Airers"},
    {u"10709361", u"Outdoor Lighting"},
    {u"11714771", u"Picnicware And Outdoor Dining"},
    {u"11083061", u"Weed And Pest Control"},
};

// 10 Grocery
constexpr SubRow kSub_grocery[] = {
    {u"358580031", u"Baby And Childcare"},
    {u"358581031", u"Baby Food"},
    {u"358583031", u"Beer, Wine And Spirits"},
    {u"358584031", u"Beverages"},
    {u"358586031", u"Coffee, Tea And Hot Chocolate"},
    {u"365130031", u"Food"},
    {u"358592031", u"Home Care And Cleaning"},
    {u"358598031", u"Pet Food"},
};

// 11 Health And Beauty
constexpr SubRow kSub_drugstore[] = {
    {u"66471031", u"Beauty"},
    {u"66468031", u"Personal Care"},
    {u"66467031", u"Health Care"},
    {u"67621031", u"Diet And Nutrition"},
};

// 12 Home And Garden
constexpr SubRow kSub_garden[] = {
    {u"10709021", u"Garden And Outdoors"},
    {u"3147411", u"Kitchen And Home"},
};

// 13 Jewellery
constexpr SubRow kSub_jewelry[] = {
    {u"197336031", u"Accessories"},
    {u"197341031", u"Body Jewellery"},
    {u"197346031", u"Charms"},
    {u"197366031", u"Earrings"},
    {u"197373031", u"Fashion Jewellery"},
    {u"197378031", u"Neckwear"},
    {u"197385031", u"Pendants"},
    {u"197392031", u"Rings"},
    {u"197404031", u"Wristwear"},
};

// 14 Kindle Store
constexpr SubRow kSub_digital[] = {
    {u"341688031", u"Blogs"},
    {u"341689031", u"Books"},
    {u"341690031", u"Magazines And Journals"},
    {u"341691031", u"Newspapers"},
};

// 15 Kitchen And Home
constexpr SubRow kSub_kitchen[] = {
    {u"10709121", u"Homeware And Furniture"},
    {u"392546011", u"Kitchen And Dining"},
    {u"1345796031", u"Large Appliances"},
    {u"391784011", u"Small Appliances"},
    {u"516101031", u"Accessories And Spare Parts"},
};

// 16 Large Appliances
constexpr SubRow kSub_appliances[] = {
    {u"1391003031", u"Beer Keg Refrigerators"},
    {u"1391004031", u"Beverage Refrigerators"},
    {u"1391013031", u"Cookers"},
    {u"1391010031", u"Cooktops"},
    {u"10706491", u"Dishwashers"},
    {u"10706351", u"Freezers"},
    {u"10706361", u"Fridge-freezers"},
    {u"10706341", u"Fridges"},
    {u"1391011031", u"Hoods"},
    {u"1391007031", u"Ice Makers"},
    {u"1391008031", u"Installed Ovens"},
    {u"11716911", u"Microwaves"},
    {u"1391009031", u"Mini Freezers"},
    {u"10706381", u"Mini Fridges"},
    {u"1391014031", u"Steam Ovens"},
    {u"1391016031", u"Warming Drawers"},
    {u"11712521", u"Washing Machines And Tumble Dryers"},
    {u"10706371", u"Wine Cellars"},
};

// 17 Lighting
constexpr SubRow kSub_lighting[] = {
    {u"10709301", u"Indoor Lighting"},
    {u"10709361", u"Outdoor Lighting"},
    {u"84123031", u"Electrical"},
    {u"227259031", u"Light Bulbs"},
    {u"227260031", u"Torches"},
};

// 18 MP3 Downloads
constexpr SubRow kSub_dmusic[] = {
    {u"digital-music-track", u"MP3 Songs"},
    {u"digital-music-album", u"MP3 Albums"},
};

// 19 Music
constexpr SubRow kSub_music[] = {
    {u"11055011", u"Bargain CDs"},
    {u"557264", u"Blues"},
    {u"382534011", u"Box Sets"},
    {u"382533011", u"Cassette"},
    {u"499368", u"Childrens Music"},
    {u"712822", u"Christmas Music"},
    {u"229817", u"Classical Instrumental"},
    {u"231177", u"Country"},
    {u"231183", u"Dance And Electronic"},
    {u"382530011", u"DualDisc"},
    {u"382544011", u"DVD Audio"},
    {u"231219", u"Easy Listening"},
    {u"358899031", u"Folk And Songwriter"},
    {u"690892", u"Hard Rock And Metal"},
    {u"754574", u"Hip-Hop And Rap"},
    {u"231193", u"Indie"},
    {u"231201", u"Jazz"},
    {u"382531011", u"Minidisc"},
    {u"231213", u"Miscellaneous"},
    {u"697388", u"Opera And Vocal"},
    {u"694208", u"Pop"},
    {u"754576", u"RAndB and Soul"},
    {u"13878751", u"Reggae"},
    {u"231239", u"Rock"},
    {u"382529011", u"SACD"},
    {u"382535011", u"Singles"},
    {u"231249", u"Soundtracks And Musicals"},
    {u"382539011", u"Vinyl"},
    {u"231254", u"World Music"},
};

// 20 Musical Instruments
constexpr SubRow kSub_musical[] = {
    {u"406551031", u"Bass Guitars And Gear"},
    {u"407674031", u"DJ And VJ Equipment"},
    {u"406553031", u"Drums And Percussion"},
    {u"407725031", u"General Music-Making Accessories"},
    {u"406550031", u"Guitars And Gear"},
    {u"407785031", u"Karaoke Equipment"},
    {u"407786031", u"Microphones"},
    {u"407792031", u"PA And Stage"},
    {u"406552031", u"Piano And Keyboard"},
    {u"407819031", u"Recording And Computer"},
    {u"407836031", u"String Instruments"},
    {u"407860031", u"Synthesizer And Sampler"},
    {u"407867031", u"Wind Instruments"},
};

// 21 Office Products
constexpr SubRow kSub_officeproduct[] = {
    {u"197745031", u"Office Paper Products"},
    {u"197750031", u"Calenders, Planners And Personal Organizers"},
    {u"197749031", u"Envelopes And Mailing Supplies"},
    {u"197746031", u"Office Electronics"},
    {u"197743031", u"Office Supplies"},
    {u"197748031", u"Pens, Pencils And Writing Supplies"},
    {u"197747031", u"School And Educational Supplies"},
    {u"197744031", u"Furniture And Lighting"},
};

// 22 PC And Video Games
constexpr SubRow kSub_videogames[] = {
    {u"635609031", u"Nintendo 3DS"},
    {u"676365011", u"Nintendo DS"},
    {u"676396011", u"Nintendo Wii"},
    {u"676427011", u"PC And Macintosh"},
    {u"163883031", u"Sony PlayStation 2"},
    {u"676457011", u"Sony PLAYSTATION 3"},
    {u"1590473031", u"Sony PlayStation Vita"},
    {u"676488011", u"Sony PSP"},
    {u"676519011", u"Xbox 360"},
};

// 23 Pet Supplies
constexpr SubRow kSub_pet[] = {
    {u"451108031", u"Birds"},
    {u"451109031", u"Cats"},
    {u"451110031", u"Dogs"},
    {u"471482031", u"Farm Animals"},
    {u"451111031", u"Fish And Aquatic Pets"},
    {u"471521031", u"Horses"},
    {u"471537031", u"Insects"},
    {u"451112031", u"Reptiles And Amphibians"},
    {u"451113031", u"Small Animals"},
    {u"451114031", u"Wildlife"},
};

// 24 Shoes And Accessories
constexpr SubRow kSub_shoes[] = {
    {u"362352011", u"Footwear"},
    {u"362353011", u"Bags And Accessories"},
};

// 25 Software
constexpr SubRow kSub_software[] = {
    {u"600014", u"Business And Office"},
    {u"300473", u"Childrens Fun And Learning"},
    {u"600136", u"Digital Imaging"},
    {u"300436", u"Education And Reference"},
    {u"300479", u"Hobbies And Pastimes"},
    {u"599892", u"Home Computing"},
    {u"300449", u"Languages"},
    {u"599948", u"Operating Systems"},
    {u"600188", u"Programming And Web Development"},
    {u"599988", u"Security And Antivirus"},
    {u"599982", u"Student Licences"},
    {u"16416481", u"System Builder (OEM) Software"},
    {u"600236", u"Video And Music"},
};

// 26 Sports And Outdoors
constexpr SubRow kSub_sports[] = {
    {u"324198011", u"Sports And Outdoor Bags"},
    {u"671719011", u"Training Aids"},
    {u"405802011", u"Sports Nutrition"},
    {u"319539011", u"Supporters Gear"},
    {u"671782011", u"Air Hockey"},
    {u"671783011", u"American Football"},
    {u"324259011", u"Archery"},
    {u"324054011", u"Badminton"},
    {u"671792011", u"Ballet And Dancing"},
    {u"324109011", u"Baseball"},
    {u"324105011", u"Basketball"},
    {u"324253011", u"Billiard, Snooker And Pool"},
    {u"671619011", u"Bowling"},
    {u"324248011", u"Boxing"},
    {u"319545011", u"Camping, Hiking And Mountaineering"},
    {u"324071011", u"Cricket"},
    {u"324144011", u"Cycling"},
    {u"324249011", u"Darts"},
    {u"324128011", u"Equestrian"},
    {u"324129011", u"Fishing"},
    {u"319535011", u"Fitness"},
    {u"324078011", u"Football"},
    {u"324115011", u"Golf"},
    {u"671626011", u"Handball"},
    {u"324087011", u"Hockey"},
    {u"324242011", u"Ice Skating"},
    {u"324244011", u"Ice-hockey"},
    {u"324261011", u"Martial Arts"},
    {u"324091011", u"Netball"},
    {u"324096011", u"Rugby"},
    {u"324052011", u"Running"},
    {u"671681011", u"Skiing"},
    {u"324243011", u"Sledding And Tobogganing"},
    {u"324246011", u"Snow-boarding"},
    {u"455758031", u"Snowshoeing"},
    {u"324062011", u"Squash"},
    {u"324150011", u"Street Sports"},
    {u"671787011", u"Table Football"},
    {u"324066011", u"Table Tennis"},
    {u"324058011", u"Tennis"},
    {u"671788011", u"Volleyball"},
    {u"319542011", u"Water Sports"},
    {u"671791011", u"Wrestling"},
};

// 27 Toys And Games
constexpr SubRow kSub_kids[] = {
    {u"364322031", u"Advent Calendars"},
    {u"364046031", u"Arts And Crafts"},
    {u"364075031", u"Bikes, Trikes And Ride-ons"},
    {u"364074031", u"Building And Construction Toys"},
    {u"364098031", u"Dolls And Accessories"},
    {u"364108031", u"Dressing Up"},
    {u"364115031", u"Education And Science"},
    {u"364130031", u"Electronic Toys"},
    {u"364301031", u"Figures And Playsets"},
    {u"509909031", u"Fingerboards, Finger Bikes And Accessories"},
    {u"364143031", u"Games"},
    {u"364248031", u"Jigsaws And Puzzles"},
    {u"364092031", u"Keyrings"},
    {u"364141031", u"Kids Furniture"},
    {u"364161031", u"Magic And Practical Jokes"},
    {u"364323031", u"Mobile Phone Charms"},
    {u"364162031", u"Model Trains And Railway Sets"},
    {u"364210031", u"Model Vehicles And Slot Racing"},
    {u"364324031", u"Money Banks"},
    {u"364189031", u"Motorised Model Building Kits"},
    {u"364228031", u"Musical Toy Instruments"},
    {u"364234031", u"Party Supplies"},
    {u"364316031", u"Pretend Play"},
    {u"364241031", u"Puppets And Puppet Theatres"},
    {u"364240031", u"Soft Toys"},
    {u"364272031", u"Sports Toys And Outdoor"},
    {u"364203031", u"Static Model Building Kits"},
    {u"364061031", u"Toddler Toys"},
    {u"364271031", u"Wallets"},
};

// 29 Watches
constexpr SubRow kSub_watch[] = {
    {u"199482031", u"Wristwatches"},
    {u"199483031", u"Luxury Watches"},
    {u"199484031", u"Pocket and Fob Watches"},
    {u"199485031", u"Accessories"},
};

// Main categories in selector order. The segment (ending with "/") is also the text that picks
// the sub-category table, tried in this order; "Video" has no sub-categories.
constexpr MainCategory kMainCategories[] = {
    {u"Baby", u"baby/", u"by", kSub_baby}, // 0 SetSub_baby
    {u"Beauty", u"beauty/", u"beauty", kSub_beauty}, // 1 SetSub_beauty
    {u"Books", u"books/", u"b", kSub_books}, // 2 SetSub_books
    {u"Automotive", u"automotive/", u"auto", kSub_automotive}, // 3 SetSub_automotive
    {u"Clothing", u"clothing/", u"ap", kSub_clothing}, // 4 SetSub_clothing
    // 5 SetSub_computers
    {u"Computers And Accessories", u"computers/", u"computers", kSub_computers},
    {u"DYI And Tools", u"diy/", u"diy", kSub_diy}, // 6 SetSub_diy
    {u"Electronics", u"electronics/", u"ce", kSub_electronics}, // 7 SetSub_electronics
    {u"Film And TV", u"dvd/", u"d_h_", kSub_dvd}, // 8 SetSub_dvd
    {u"Garden And Outdoors", u"outdoors/", u"lp", kSub_outdoors}, // 9 SetSub_outdoors
    {u"Grocery", u"grocery/", u"grocery", kSub_grocery}, // 10 SetSub_grocery
    {u"Health And Beauty", u"drugstore/", u"d", kSub_drugstore}, // 11 SetSub_drugstore
    {u"Home And Garden", u"home-garden/", u"hg", kSub_garden}, // 12 SetSub_garden
    {u"Jewellery", u"jewelry/", u"jewelry", kSub_jewelry}, // 13 SetSub_jewelry
    {u"Kindle Store", u"digital-text/", u"kinc", kSub_digital}, // 14 SetSub_digital
    {u"Kitchen And Home", u"kitchen/", u"kh", kSub_kitchen}, // 15 SetSub_kitchen
    {u"Large Appliances", u"appliances/", u"la", kSub_appliances}, // 16 SetSub_appliances
    {u"Lighting", u"lighting/", u"light", kSub_lighting}, // 17 SetSub_lighting
    {u"MP3 Downloads", u"dmusic/", u"dmusic", kSub_dmusic}, // 18 SetSub_dmusic
    {u"Music", u"music/", u"m_h_", kSub_music}, // 19 SetSub_music
    {u"Musical Instruments", u"musical-instruments/", u"MI", kSub_musical}, // 20 SetSub_musical
    // 21 SetSub_officeproduct
    {u"Office Products", u"officeproduct/", u"office", kSub_officeproduct},
    {u"PC And Video Games", u"videogames/", u"vg_h_", kSub_videogames}, // 22 SetSub_videogames
    {u"Pet Supplies", u"pet-supplies/", u"petsupplies", kSub_pet}, // 23 SetSub_pet
    {u"Shoes And Accessories", u"shoes/", u"sh", kSub_shoes}, // 24 SetSub_shoes
    {u"Software", u"software/", u"sw_h_", kSub_software}, // 25 SetSub_software
    {u"Sports And Outdoors", u"sports/", u"sg", kSub_sports}, // 26 SetSub_sports
    {u"Toys And Games", u"kids/", u"k_h_b_cs", kSub_kids}, // 27 SetSub_kids
    {u"Video", u"video/", u"", {}}, // 28 SetSub_video
    {u"Watches", u"watch/", u"watches", kSub_watch}, // 29 SetSub_watch
};

// A UK sub-category link is the main category's whole link followed by the node, so the rows
// carry no segment of their own.
void fillSubTable(const QString &MainCatURL, CategorySelector &items, int mainIndex)
{
    // mainIndex is used without a bounds check, so it must lie in 0..29. Each SetSub_ filler
    // passes its own fixed index to keep this true.
    const MainCategory &main = kMainCategories[mainIndex];
    // The tails are built before the selector is touched. If a row fails to compose into a tail,
    // the old entries are still in place while the loop runs.
    QStringList tails;
    // Each row yields exactly one tail. For Video (index 28), rows is empty, so nothing is
    // reserved and tails stays empty.
    tails.reserve(qsizetype(main.rows.size()));
    for (const SubRow &row : main.rows)
        tails.append(detail::subCategoryTail({}, row, main.code));
    // Clearing here means that calling a filler twice replaces the entries instead of adding a
    // second copy. Because every filler ends here, SetSubCategoriesUK's own clear only matters
    // when no segment matches.
    items.clear();
    // All tails share the one main-category link as their base. For Video, addAndCompose receives
    // an empty list right after the clear.
    detail::addAndCompose(items, MainCatURL, tails);
}

using SubFiller = void (*)(const QString &, CategorySelector &);

// Main-category index -> filler.
constexpr SubFiller kSubFillers[] = {
    SetSub_baby, SetSub_beauty, SetSub_books, SetSub_automotive, SetSub_clothing, SetSub_computers,
    SetSub_diy, SetSub_electronics, SetSub_dvd, SetSub_outdoors, SetSub_grocery, SetSub_drugstore,
    SetSub_garden, SetSub_jewelry, SetSub_digital, SetSub_kitchen, SetSub_appliances,
    SetSub_lighting, SetSub_dmusic, SetSub_music, SetSub_musical, SetSub_officeproduct,
    SetSub_videogames, SetSub_pet, SetSub_shoes, SetSub_software, SetSub_sports, SetSub_kids,
    SetSub_video, SetSub_watch,
};
// This fails the build if a main category is added without a filler, or a filler without a
// category. It checks only the counts. Matching positions between the two arrays is kept by hand,
// with kSubFillers[i] needing to call fillSubTable with index i.
static_assert(std::size(kSubFillers) == std::size(kMainCategories));

} // namespace

// Fills items with the five UK lists. Clearing and item layout are left to fillListItems, which
// receives the site number and the table.
void SetAmazonSourceUK(CategorySelector &items)
{
    // kLists is passed as an array, so fillListItems sees all five rows and their count.
    detail::fillListItems(items, kSiteIndex, kLists);
}

// Adds the 30 UK main categories, composed on SourceURL, which is the chosen list's link. It does
// not clear items itself, so anything already in the selector is left to the caller.
void SetMainCategoriesUK(const QString &SourceURL, CategorySelector &items)
{
    // Each tail is the segment, the fixed "</Z>" marker, then the caption. For row 0, that is
    // "baby/" followed by "</Z>" and that row's caption.
    QStringList tails;
    // One tail per main category, so 30 entries, in the same order as kMainCategories and so in
    // selector order.
    tails.reserve(qsizetype(std::size(kMainCategories)));
    for (const MainCategory &main : kMainCategories)
        tails.append(QString::fromUtf16(main.segment) + QStringLiteral("</Z>")
                     + QString::fromUtf16(main.caption));
    // The tails keep table order, so a main entry's position in the selector equals its index in
    // kMainCategories and kSubFillers.
    detail::addAndCompose(items, SourceURL, tails);
}

// Picks the sub-category table from the text of the link alone. This works for any link that holds
// a main segment, not only one built by SetMainCategoriesUK.
void SetSubCategoriesUK(const QString &MainCatURL, CategorySelector &items)
{
    // A link that contains no segment, including an empty link, falls through the loop and leaves
    // items empty.
    items.clear();
    // The whole link is searched, domain and list path included; none of those contains a
    // segment, so only "MP3 Downloads" (whose link also holds "music/") relies on the order.
    for (std::size_t i = 0; i < std::size(kMainCategories); ++i) {
        // The match is a plain, case-sensitive substring search, and the first category in table
        // order wins. "dmusic/" contains "music/", so MP3 Downloads (18) must stay ahead of Music
        // (19).
        if (MainCatURL.contains(QStringView(kMainCategories[i].segment))) {
            // The filler gets the whole link unchanged, so the sub-category entries are composed
            // on exactly the link that was matched.
            kSubFillers[i](MainCatURL, items);
            // Returning at the first hit stops a later segment that also occurs in the link from
            // replacing the table just filled.
            return;
        }
    }
}

// Index 0, Baby: 14 rows. It can be called directly with any link, and the rows are composed on
// whatever link it is given.
void SetSub_baby(const QString &MainCatURL, CategorySelector &items)
{
    fillSubTable(MainCatURL, items, 0);
}

// Index 1, Beauty: 7 rows, listed in selector order rather than alphabetically.
void SetSub_beauty(const QString &MainCatURL, CategorySelector &items)
{
    fillSubTable(MainCatURL, items, 1);
}

// Index 2, Books: 31 rows. The nodes range from two digits to eight, and they are passed on as the
// table holds them.
void SetSub_books(const QString &MainCatURL, CategorySelector &items)
{
    fillSubTable(MainCatURL, items, 2);
}

// Index 3, Automotive: 8 rows, all built with the main category's code "auto".
void SetSub_automotive(const QString &MainCatURL, CategorySelector &items)
{
    fillSubTable(MainCatURL, items, 3);
}

// Index 4, Clothing: 3 rows, for women, men and children, in that order.
void SetSub_clothing(const QString &MainCatURL, CategorySelector &items)
{
    fillSubTable(MainCatURL, items, 4);
}

// Index 5, Computers And Accessories: 15 rows, in alphabetical order.
void SetSub_computers(const QString &MainCatURL, CategorySelector &items)
{
    fillSubTable(MainCatURL, items, 5);
}

// Index 6, the category captioned "DYI And Tools": 9 rows. Its "Electrical" node also appears in
// the Lighting table.
void SetSub_diy(const QString &MainCatURL, CategorySelector &items)
{
    fillSubTable(MainCatURL, items, 6);
}

// Index 7, Electronics: 8 rows. Their nodes differ in length, from six to ten digits.
void SetSub_electronics(const QString &MainCatURL, CategorySelector &items)
{
    fillSubTable(MainCatURL, items, 7);
}

// Index 8, Film And TV, segment "dvd/": 19 rows.
void SetSub_dvd(const QString &MainCatURL, CategorySelector &items)
{
    fillSubTable(MainCatURL, items, 8);
}

// Index 9, Garden And Outdoors: 12 rows. Its Outdoor Lighting node also appears in the Lighting
// table.
void SetSub_outdoors(const QString &MainCatURL, CategorySelector &items)
{
    fillSubTable(MainCatURL, items, 9);
}

// Index 10, Grocery: 8 rows.
void SetSub_grocery(const QString &MainCatURL, CategorySelector &items)
{
    fillSubTable(MainCatURL, items, 10);
}

// Index 11, Health And Beauty, matched on the segment "drugstore/": 4 rows.
void SetSub_drugstore(const QString &MainCatURL, CategorySelector &items)
{
    fillSubTable(MainCatURL, items, 11);
}

// Index 12, Home And Garden, segment "home-garden/": 2 rows.
void SetSub_garden(const QString &MainCatURL, CategorySelector &items)
{
    fillSubTable(MainCatURL, items, 12);
}

// Index 13, Jewellery, segment "jewelry/": 9 rows.
void SetSub_jewelry(const QString &MainCatURL, CategorySelector &items)
{
    fillSubTable(MainCatURL, items, 13);
}

// Index 14, Kindle Store, segment "digital-text/": 4 rows.
void SetSub_digital(const QString &MainCatURL, CategorySelector &items)
{
    fillSubTable(MainCatURL, items, 14);
}

// Index 15, Kitchen And Home: 5 rows.
void SetSub_kitchen(const QString &MainCatURL, CategorySelector &items)
{
    fillSubTable(MainCatURL, items, 15);
}

// Index 16, Large Appliances: 18 rows, mixing eight-digit and ten-digit nodes.
void SetSub_appliances(const QString &MainCatURL, CategorySelector &items)
{
    fillSubTable(MainCatURL, items, 16);
}

// Index 17, Lighting: 5 rows. Two of its nodes are shared with other tables, but each is composed
// on the Lighting link, so the entries still differ from those tables' entries.
void SetSub_lighting(const QString &MainCatURL, CategorySelector &items)
{
    fillSubTable(MainCatURL, items, 17);
}

// Index 18, MP3 Downloads: 2 rows whose nodes are words rather than numbers. SetSubCategoriesUK
// reaches this filler only because index 18 is tried before Music.
void SetSub_dmusic(const QString &MainCatURL, CategorySelector &items)
{
    fillSubTable(MainCatURL, items, 18);
}

// Index 19, Music: 29 rows. A link holding "dmusic/" never reaches this filler through
// SetSubCategoriesUK.
void SetSub_music(const QString &MainCatURL, CategorySelector &items)
{
    fillSubTable(MainCatURL, items, 19);
}

// Index 20, Musical Instruments: 13 rows, built with the code "MI".
void SetSub_musical(const QString &MainCatURL, CategorySelector &items)
{
    fillSubTable(MainCatURL, items, 20);
}

// Index 21, Office Products, segment "officeproduct/": 8 rows.
void SetSub_officeproduct(const QString &MainCatURL, CategorySelector &items)
{
    fillSubTable(MainCatURL, items, 21);
}

// Index 22, PC And Video Games, segment "videogames/": 9 rows. This segment does not contain
// "video/", so Video's search does not catch these links.
void SetSub_videogames(const QString &MainCatURL, CategorySelector &items)
{
    fillSubTable(MainCatURL, items, 22);
}

// Index 23, Pet Supplies: 10 rows.
void SetSub_pet(const QString &MainCatURL, CategorySelector &items)
{
    fillSubTable(MainCatURL, items, 23);
}

// Index 24, Shoes And Accessories: 2 rows.
void SetSub_shoes(const QString &MainCatURL, CategorySelector &items)
{
    fillSubTable(MainCatURL, items, 24);
}

// Index 25, Software: 13 rows.
void SetSub_software(const QString &MainCatURL, CategorySelector &items)
{
    fillSubTable(MainCatURL, items, 25);
}

// Index 26, Sports And Outdoors: 43 rows. The first four come before the alphabetical run.
void SetSub_sports(const QString &MainCatURL, CategorySelector &items)
{
    fillSubTable(MainCatURL, items, 26);
}

// Index 27, Toys And Games, segment "kids/": 29 rows.
void SetSub_kids(const QString &MainCatURL, CategorySelector &items)
{
    fillSubTable(MainCatURL, items, 27);
}

// Index 28, Video: its table is empty, so this filler only clears items and then calls
// addAndCompose with no tails.
void SetSub_video(const QString &MainCatURL, CategorySelector &items)
{
    fillSubTable(MainCatURL, items, 28);
}

// Index 29, Watches, segment "watch/": 4 rows. This is the last filler, matching the last entry in
// kSubFillers.
void SetSub_watch(const QString &MainCatURL, CategorySelector &items)
{
    fillSubTable(MainCatURL, items, 29);
}

} // namespace tallyglass
