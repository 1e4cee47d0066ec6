import static com.corvane.android.vopa.vision.ImageSequenceStabilizer.*;

import com.corvane.android.vopa.vision.Image;
import com.corvane.android.vopa.vision.Utils;
import java.util.Random;

/** Fails each native allocation in turn. An exception that reached the machine would end it. */
final class MemoryTest {
  private static final int WIDTH = 32;
  private static final int HEIGHT = 24;
  private static final String DESCRIPTION = "too long a text to be kept without an allocation";

  /** One allocation of this thread will fail: the one after {@code successes} others. */
  private static native void failAfter(int successes);

  /** Returns whether it came to that. */
  private static native boolean stopFailing();

  public static void main(String[] args) throws ReflectiveOperationException {
    System.load(System.getenv("LD_PRELOAD"));
    Check.runTestsOf(MemoryTest.class);
  }

  /** The stable image of a sequence of one frame, as RGB24; null if any step gave up. */
  private static byte[] stabilise(int[] pixels) {
    Utils.setProcessingMode(1);
    long stabilizer = init();
    setStableImageSize(stabilizer, WIDTH, HEIGHT);
    long frame = Image.initInt(pixels, WIDTH, HEIGHT, Image.FORMAT_RGBA32);
    addImage(stabilizer, frame);
    long stable = getStableImage(stabilizer, frame);
    getStableRect(stabilizer, new int[4]);
    Image.releaseInt(frame, pixels);
    release(stabilizer);

    byte[] rgba = Image.getData(stable);
    Image.release(stable, rgba);
    long image = Image.init(rgba, WIDTH, HEIGHT, Image.FORMAT_RGBA32);
    Image.setDescription(DESCRIPTION, image);
    boolean described = DESCRIPTION.equals(Image.getDescription(image));
    byte[] rgb = Image.convertToFormat(Image.FORMAT_RGB24, image, rgba);
    Image.release(image, rgba);
    return described ? rgb : null;
  }

  static void testAFailedAllocationGivesTheFailureValueOrDoesNoHarm() {
    int[] pixels = new Random(1).ints(WIDTH * HEIGHT).toArray();
    byte[] expected = stabilise(pixels);
    int refusals = 0;
    boolean failed = true;
    for (int successes = 0; failed; successes++) {
      failAfter(successes);
      byte[] result = stabilise(pixels);
      failed = stopFailing();
      if (failed && result == null)
        refusals++;
      else
        Check.equal(expected, result);
    }
    Check.that(expected != null && refusals > 0, "both outcomes occur");
  }
}
