import static com.corvane.android.vopa.vision.ImageSequenceStabilizer.*;

import com.corvane.android.vopa.vision.Image;
import com.corvane.android.vopa.vision.Utils;
import java.util.Arrays;
import java.util.Random;
import java.util.Set;

final class ImageSequenceStabilizerTest {
  private static final int WIDTH = 192;
  private static final int HEIGHT = 144;
  /** Where the content lies in each frame. */
  private static final int[][] PATH = {
      {0, 0}, {5, -3}, {-2, 3}, {3, 1}, {-5, -2}, {1, 4}, {4, 0}, {-3, -4}};

  private static long stabilizer;

  public static void main(String[] args) throws ReflectiveOperationException {
    Utils.setProcessingMode(1);
    Utils.setProcessingMode(-5);
    stabilizer = init();
    Check.runTestsOf(ImageSequenceStabilizerTest.class);
    Check.equal(1, release(stabilizer));
  }

  private static byte[] noise(int length, int seed) {
    byte[] bytes = new byte[length];
    new Random(seed).nextBytes(bytes);
    return bytes;
  }

  /** A frame of PATH that shows the noise 'a', the noise 'b' or, for '+', both at once. */
  private static byte[] frame(int index, char noises) {
    int stride = WIDTH + 16;
    byte[] a = noise(stride * (HEIGHT + 16), noises == 'b' ? 2 : 1);
    byte[] b = noise(a.length, noises == 'a' ? 1 : 2);
    byte[] frame = new byte[WIDTH * HEIGHT];
    for (int i = 0; i < frame.length; i++) {
      int at = (i / WIDTH + 8 - PATH[index][1]) * stride + i % WIDTH + 8 - PATH[index][0];
      frame[i] = (byte) (((a[at] & 0xFF) + (b[at] & 0xFF)) / 2);
    }
    return frame;
  }

  private static void add(byte[] pixels, int width, int height, int format) {
    long image = Image.init(pixels, width, height, format);
    addImage(stabilizer, image);
    Image.release(image, pixels);
  }

  private static byte[] nextImage(byte[] pixels, int width, int height, int format) {
    long image = Image.init(pixels, width, height, format);
    long stable = getStableImage(stabilizer, image);
    Image.release(image, pixels);
    byte[] result = Image.getData(stable);
    Image.release(stable, result);
    return result;
  }

  /** Only neighbours with a noise in common can be linked. */
  private static void play(String noises, int smoothing) {
    clear(stabilizer);
    setSmoothingType(stabilizer, smoothing);
    for (int i = 0; i < noises.length(); i++) {
      add(frame(i, noises.charAt(i)), WIDTH, HEIGHT, Image.FORMAT_GRAY8);
    }
  }

  /** How far the content moves within the next crops, as a share of how far it moves in PATH. */
  private static double shakeLeft(int first, int last) {
    double before = 0;
    double after = 0;
    int[] previous = null;
    for (int i = first; i <= last; i++) {
      int[] rect = new int[4];
      Check.equal(1, getStableRect(stabilizer, rect));
      Check.that(rect[0] >= 0 && rect[1] >= 0 && rect[2] <= WIDTH && rect[3] <= HEIGHT, "inside");
      if (previous != null) {
        int dx = PATH[i][0] - PATH[i - 1][0];
        int dy = PATH[i][1] - PATH[i - 1][1];
        before += Math.hypot(dx, dy);
        after += Math.hypot(dx - rect[0] + previous[0], dy - rect[1] + previous[1]);
      }
      previous = rect;
    }
    return after / before;
  }

  static void testTheNullHandleIsIgnored() {
    Check.equal(-1, release(0));
    Check.equal(0L, getStableImage(0, 0));
    Check.equal(0, getStableRect(0, new int[4]));
    clear(0);
    addImage(0, 0);
    setStableImageSize(0, 1, 1);
    setTransformationCalculationType(0, 0);
    setSmoothingType(0, 0);
    useFixedAspect(0, true);
    useSalientRegion(0, true);

    addImage(stabilizer, 0);
    Check.equal(0L, getStableImage(stabilizer, 0));
  }

  static void testEverySmootherTakesOutItsShareOfTheShake() {
    double[] mostLeft = {3, 0.85, 0.85, 0.1, 0.25, 0.1};
    for (int smoothing = SMOOTHING_NONE; smoothing <= SMOOTHING_DEFAULT; smoothing++) {
      play("aaaaaaaa", smoothing);
      Check.that(shakeLeft(0, 7) < mostLeft[smoothing], "smoothing " + smoothing);
    }
  }

  static void testALoopMendsOneBrokenLinkAndOtherBreaksCutTheSequence() {
    play("+++ab+++", SMOOTHING_DEFAULT);
    Check.that(shakeLeft(0, 7) < 0.1, "steady across the break");
    play("aaaabbbb", SMOOTHING_DEFAULT);
    Check.that(shakeLeft(0, 3) < 0.1 && shakeLeft(4, 7) < 0.1, "two steady segments");
    play("aaabbbaa", SMOOTHING_DEFAULT);
    Check.that(shakeLeft(0, 2) < 0.5 && shakeLeft(3, 5) < 0.1 && shakeLeft(6, 7) < 0.5, "three");
  }

  static void testAShortArrayDoesNotUseUpARectangle() {
    play("a", SMOOTHING_NONE);
    Check.equal(0, getStableRect(stabilizer, null));
    Check.equal(0, getStableRect(stabilizer, new int[3]));
    int[] rect = {9, 9, 9, 9, 9};
    Check.equal(1, getStableRect(stabilizer, rect));
    Check.equal(0, getStableRect(stabilizer, rect));
    Check.equal(new int[] {0, 0, WIDTH, HEIGHT, 9}, rect);
  }

  static void testTheSettingsShapeTheResults() {
    setStableImageSize(stabilizer, 60, 30);
    setTransformationCalculationType(stabilizer, TRANSFORMATION_GRID_PHASE);
    useFixedAspect(stabilizer, true);
    useSalientRegion(stabilizer, false);
    play("aaaa", SMOOTHING_DEFAULT);
    int[] rect = new int[4];
    getStableRect(stabilizer, rect);
    Check.equal(2L, Math.round((double) (rect[2] - rect[0]) / (rect[3] - rect[1])));
    Check.that(shakeLeft(1, 3) < 0.15, "steady");
    Check.equal(60 * 30, nextImage(frame(0, 'a'), WIDTH, HEIGHT, Image.FORMAT_GRAY8).length);
    setTransformationCalculationType(stabilizer, TRANSFORMATION_PHASE_CORRELATION);
    useFixedAspect(stabilizer, false);
  }

  static void testAFrameOfAnotherSizeBlocksEverythingUntilClear() {
    play("aa", SMOOTHING_DEFAULT);
    add(noise(64, 1), 8, 8, Image.FORMAT_GRAY8);
    Check.equal(null, nextImage(frame(0, 'a'), WIDTH, HEIGHT, Image.FORMAT_GRAY8));
    Check.equal(0, getStableRect(stabilizer, new int[4]));
    play("aa", SMOOTHING_DEFAULT);
    Check.that(shakeLeft(0, 1) < 0.2, "steady again");
  }

  static void testEveryFormatAndTinySizeGivesBackAnUncroppedFrameOrNothing() {
    Set<Integer> refused = Set.of(3, Image.FORMAT_GRAY32, Image.FORMAT_YUV2, Image.FORMAT_YV16);
    setSmoothingType(stabilizer, SMOOTHING_NONE);
    for (int format = 0; format < 16; format++) {
      for (int[] size : new int[][] {{1, 1}, {1, 6}, {2, 2}, {3, 3}, {7, 5}, {33, 17}}) {
        int width = size[0];
        int height = size[1];
        byte[] pixels = noise(Image.bufferSize(width, height, format), format);
        if (format >= Image.FORMAT_YVU9 && format <= Image.FORMAT_YUV420SP_WIDE) {
          Arrays.fill(pixels, width * height, pixels.length, (byte) 90);
        }
        clear(stabilizer);
        setStableImageSize(stabilizer, width, height);
        add(pixels, width, height, format);
        byte[] stable = nextImage(pixels, width, height, format);
        if (stable == null && width < 4) continue;
        Check.equal(refused.contains(format) ? null : pixels, stable);
      }
    }
  }
}
