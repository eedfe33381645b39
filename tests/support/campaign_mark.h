// The current campaign's text mark for a test, held in the campaign string
// pool as a loaded campaign list holds it; the campaign archive's name
// follows it ("alltext-<mark>").
#pragma once
#include <vector>

#include "campaign.h"
#include "memory_table.h"
#include "options.h"

class ScopedCampaignTextMark {
public:
    explicit ScopedCampaignTextMark(const char *mark)
    {
        engine_mem_alloc_ptr = engine.data();
        engine_mem_alloc_size = (u32)engine.size();
        u16 used = 0;
        campaigns[0].TextFnMk = campaign_strings_put(&used, mark);
        background_type = 0;
    }
    ~ScopedCampaignTextMark()
    {
        campaigns[0] = Campaign{};
        engine_mem_alloc_ptr = nullptr;
        engine_mem_alloc_size = 0;
    }
    ScopedCampaignTextMark(const ScopedCampaignTextMark &) = delete;
    ScopedCampaignTextMark &operator=(const ScopedCampaignTextMark &) = delete;

private:
    std::vector<u8> engine = std::vector<u8>(CAMPAIGN_STRINGS_POOL_SIZE);
};
