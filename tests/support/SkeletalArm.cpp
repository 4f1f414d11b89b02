// The two-bone arm of the skeletal tests.
#include "tests/support/SkeletalArm.h"

// Has external linkage through the extern declaration in the header, so the header must stay
// included here.
const char* const SKELETAL_ARM = "arm";

// Both arguments are pasted in unchecked, so each must hold whole lines ending in a newline;
// otherwise the ANIMATION_NAME line after it would run on from its last line. Empty arguments
// leave the plain arm.
std::string skeletalArmFile(const std::string& extra, const std::string& animationLines)
{
    // The bones lie along x in the setup pose: the root at 100, the elbow at 100 + 3 = 103 and the
    // forearm's end at 103 + 4 = 107. The lines depend on their place: extra follows the figure's
    // EVENT line, and animationLines follows the last T_EVENT of "raise", before "rest" begins.
    return "SPRITESHEET_FILENAME,sheet.png\n"
           "NUM_PARTS,3\n"
           "ROOT_INDEX,0\n"
           "NUM_ANIMATIONS,3\n"
           "SPRITESHEET_FILENAME,arm.png\n"
           "TOTAL_NUM_PARTS,3\n"
           "ROOT_INDEX,0\n"
           "PART_INDEX,0\n"
           "PART_NAME,upper\n"
           "PART_RECTANGLE,0,0,3,2\n"
           "LOCAL_POINTS_M1M2M3M4,0,-1,3,-1,3,1,0,1\n"
           "PART_INDEX,1\n"
           "PART_NAME,lower\n"
           "PART_RECTANGLE,0,2,4,2\n"
           "LOCAL_POINTS_M1M2M3M4,0,-1,4,-1,4,1,0,1\n"
           "PART_INDEX,2\n"
           "PART_NAME,hand\n"
           "PART_RECTANGLE,0,4,2,2\n"
           "LOCAL_POINTS_M1M2M3M4,-1,-1,1,-1,1,1,-1,1\n"
           "PART_PLACE,4,0,0,0,1,1\n"
           "BONE,root,-,0,100,50,0,0,1,1\n"
           "BONE,upper,root,3,0,0,0,0,1,1\n"
           "BONE,lower,upper,4,3,0,0,0,1,1\n"
           "BONE,target,root,0,5,0,0,0,1,1\n"
           "SLOT,upper,upper,0,1\n"
           "SLOT,lower,lower,1,1\n"
           "SLOT,hand,lower,2,1\n"
           "IK,reach,upper,lower,target,1,0\n"
           "EVENT,step,1,0.5,left\n" +
           extra +
           "ANIMATION_NAME,raise\n"
           "ANIMATION_NUMBER,0\n"
           "LOOPING,1\n"
           "ANIMATION_DURATION,1000\n"
           "T_ROTATE,upper,0,0\n"
           "T_CURVE,BEZIER,0.42,0,0.58,1\n"
           "T_ROTATE,lower,0,0\n"
           "T_ROTATE,upper,500,-1.5\n"
           "T_ROTATE,lower,500,-1\n"
           "T_ROTATE,upper,1000,0\n"
           "T_ROTATE,lower,1000,0\n"
           "T_EVENT,0,step\n"
           "T_EVENT,500,step,2,,right\n" +
           animationLines +
           "ANIMATION_NAME,rest\n"
           "ANIMATION_NUMBER,1\n"
           "ANIMATION_DURATION,200\n"
           "ANIMATION_NAME,reach\n"
           "ANIMATION_NUMBER,2\n"
           "T_IK,reach,0,1\n"
           "T_TRANSLATE,target,0,0,0\n"
           "T_TRANSLATE,target,400,5,0\n"
           "MIX_DEFAULT,100\n";
}
