/*
 * Writes the text of a random animation file straight into a string stream, drawing each choice
 * from the caller's generator. The counts of figures, parts and animations come first because the
 * header needs their totals; then each figure gets its parts, followed by its animations with
 * their keys. Draw order is part of the result: adding, dropping or moving a draw changes
 * everything after it for the same seed.
 */
#include "tests/support/RandomFigureFile.h"

#include <sstream>

std::string randomFigureFile(std::mt19937& rng, int maxFigures, bool neutral, int& figures,
                             int& animationCount)
{
    // The distributions are built anew for each draw, so no state besides rng carries over.
    auto uniform = [&rng](float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(rng);
    };
    auto chance = [&rng](double p) { return std::bernoulli_distribution(p)(rng); };
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };

    figures = pick(1, maxFigures);
    const int parts = pick(1, 4);
    animationCount = pick(1, 3);
    std::ostringstream f;
    // The combined header holds totals over the figures: 3 figures of 2 parts and 2 animations
    // give 6 and 6.
    if (figures == 1)
        f << "SPRITESHEET_FILENAME,missing.png\nNUM_PARTS," << parts << "\nROOT_INDEX,0\n"
          << "NUM_ANIMATIONS," << animationCount << "\n";
    else
        f << "COMBO_FILENAME,missing.png,x,x," << parts * figures << "," << animationCount * figures
          << "\n";
    for (int fig = 0; fig < figures; fig++) {
        if (figures > 1)
            f << "SPRITESHEET_FILENAME,fig" << fig << ".png\nTOTAL_NUM_PARTS," << parts
              << "\nROOT_INDEX,0\n";
        if (neutral)
            f << "MIX_DEFAULT,0\nMIX,*,*,0\nMIX,a0,a1,0\n";
        for (int p = 0; p < parts; p++) {
            // Part indices run on across figures: with 3 parts each, part 0 of figure 1 gets index
            // 3.
            f << "PART_INDEX," << fig * parts + p << "\nPART_NAME,p" << p
              << "\nPART_RECTANGLE,0,0,8,8\nLOCAL_POINTS_M1M2M3M4";
            for (int c = 0; c < 8; c++)
                f << "," << uniform(-20.0f, 20.0f);
            f << "\nPART_PARENT,0\n";
        }
        // Every figure has the same animation names, but draws its own key counts, times and
        // values.
        for (int a = 0; a < animationCount; a++) {
            const int keys = pick(1, 5);
            f << "ANIMATION_NAME,a" << a << "\nANIMATION_NUMBER," << a << "\n";
            if (chance(0.6))
                f << "LOOPING,1\n";
            f << "ANIMATION_KEY_COUNT," << keys << "\n";
            int t = chance(0.2) ? pick(1, 60) : 0;
            for (int k = 0; k < keys; k++) {
                f << "KEY," << k << "\nTIME," << t << "\n";
                if (neutral && k % 2 == 0)
                    f << "CURVE,LINEAR\n";
                // A step back can take the time below 0, as from 10 by 30 to -20.
                t += chance(0.15) ? -pick(0, 30) : pick(0, 400);
                for (int s = 0; s < parts; s++) {
                    f << "PART," << pick(0, parts - 1) << "\nORDER," << pick(0, parts - 1) << "\n";
                    if (chance(0.25))
                        f << "NOT_ACTIVE,1\n";
                    // A rotation of 0 skips the second draw, so the number of draws per slot
                    // varies. Since C++17 the operands of << are evaluated left to right, which
                    // keeps the draws in written order.
                    f << "K_SCALE," << uniform(0.2f, 2.0f) << "," << uniform(0.2f, 2.0f) << "\n"
                      << "K_ROT," << (chance(0.4) ? 0.0f : uniform(-4.0f, 4.0f)) << "\n"
                      << "K_POS," << uniform(-50.0f, 50.0f) << "," << uniform(-50.0f, 50.0f) << "\n"
                      << "K_ALPHA," << (chance(0.2) ? uniform(-0.3f, 0.02f) : uniform(0.0f, 1.4f))
                      << "\n";
                    for (int v = 1; v <= 4; v++)
                        f << "K_VERT_OFF" << v << "," << uniform(-3.0f, 3.0f) << ","
                          << uniform(-3.0f, 3.0f) << "\n";
                }
            }
        }
    }
    return f.str();
}
