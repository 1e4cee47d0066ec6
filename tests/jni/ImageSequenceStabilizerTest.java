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

  /** A frame of PATH with the noise that a letter names or, for '+', with 'a' and 'b' at once. */
  private static byte[] frame(int index, char noises) {
    int stride = WIDTH + 16;
    byte[] a = noise(stride * (HEIGHT + 16), noises == '+' ? 'a' : noises);
    byte[] b = noise(a.length, noises == '+' ? 'b' : noises);
    byte[] frame = new byte[WIDTH * HEIGHT];
    for (int i = 0; i < frame.length; i++) {
      int at = (i / WIDTH + 8 - PATH[index][1]) * stride + i % WIDTH + 8 - PATH[index][0];
      frame[i] = (byte) (((a[at] & 0xFF) + (b[at] & 0xFF)) / 2);
    }
    return frame;
  }

  /** A frame of PATH with corners that survive a reduction, as those of noise do not. */
  private static byte[] boxes(int index) {
    Random random = new Random(1);
    byte[] frame = new byte[WIDTH * HEIGHT];
    for (int box = 0; box < 1500; box++) {
      int left = random.nextInt(WIDTH + 40) - 30 + PATH[index][0];
      int top = random.nextInt(HEIGHT + 40) - 30 + PATH[index][1];
      int right = Math.min(left + 4 + random.nextInt(16), WIDTH);
      int bottom = Math.min(top + 4 + random.nextInt(16), HEIGHT);
      byte gray = (byte) random.nextInt(256);
      for (int y = Math.max(top, 0); y < bottom; y++) {
        for (int x = Math.max(left, 0); x < right; x++) frame[y * WIDTH + x] = gray;
      }
    }
    return frame;
  }

  /** Noise, except where the way through the warp loses detail: in chroma and in RGB565. */
  private static byte[] randomPicture(int width, int height, int format) {
    byte[] pixels = noise(Image.bufferSize(width, height, format), format);
    if (format >= Image.FORMAT_YVU9 && format <= Image.FORMAT_YUV420SP_WIDE) {
      Arrays.fill(pixels, width * height, pixels.length, (byte) 90);
    }
    for (int i = 0; format == Image.FORMAT_RGB565 && i < pixels.length; i++) {
      pixels[i] = (byte) ((pixels[i] & 1) * (i % 2 == 0 ? 0x1F : 0xF8));
    }
    return pixels;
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

  /** Where the content lies within the next crop, which is that of frame {@code index}. */
  private static int[] nextPlace(int index) {
    int[] rect = new int[4];
    Check.equal(1, getStableRect(stabilizer, rect));
    Check.that(rect[0] >= 0 && rect[1] >= 0 && rect[2] <= WIDTH && rect[3] <= HEIGHT, "inside");
    return new int[] {PATH[index][0] - rect[0], PATH[index][1] - rect[1]};
  }

  private static double lengthOf(int[][] path) {
    double length = 0;
    for (int i = 1; i < path.length; i++) {
      length += Math.hypot(path[i][0] - path[i - 1][0], path[i][1] - path[i - 1][1]);
    }
    return length;
  }

  /** The next crops follow PATH, but for the pixel that rounding may cost. */
  private static void checkSteady(int first, int last) {
    int[] start = nextPlace(first);
    for (int i = first + 1; i <= last; i++) {
      int[] place = nextPlace(i);
      int slip = Math.max(Math.abs(place[0] - start[0]), Math.abs(place[1] - start[1]));
      Check.that(slip <= 1, "frame " + i + " slips by " + slip);
    }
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
      int[][] places = new int[PATH.length][];
      Arrays.setAll(places, ImageSequenceStabilizerTest::nextPlace);
      Check.that(lengthOf(places) < mostLeft[smoothing] * lengthOf(PATH), "type " + smoothing);
    }
  }

  static void testALoopMendsOneBrokenLinkAndOtherBreaksCutTheSequence() {
    play("+++ab+++", SMOOTHING_DEFAULT);
    checkSteady(0, 7);
    play("aaaabbbb", SMOOTHING_DEFAULT);
    checkSteady(0, 3);
    checkSteady(4, 7);
    play("aaabbbcc", SMOOTHING_DEFAULT);
    checkSteady(0, 2);
    checkSteady(3, 5);
    checkSteady(6, 7);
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
    setTransformationCalculationType(stabilizer, TRANSFORMATION_GRID_MUTUAL_INFO);
    useFixedAspect(stabilizer, true);
    useSalientRegion(stabilizer, false);
    play("aaaa", SMOOTHING_DEFAULT);
    int[] rect = new int[4];
    getStableRect(stabilizer, rect);
    Check.equal(2L, Math.round((double) (rect[2] - rect[0]) / (rect[3] - rect[1])));
    checkSteady(1, 3);
    Check.equal(60 * 30, nextImage(frame(0, 'a'), WIDTH, HEIGHT, Image.FORMAT_GRAY8).length);
    setTransformationCalculationType(stabilizer, TRANSFORMATION_PHASE_CORRELATION);
    useFixedAspect(stabilizer, false);
  }

  static void testKeypointsAreMatchedWithAndWithoutWorkers() {
    for (int type : new int[] {TRANSFORMATION_FEATURES_BILINEAR, TRANSFORMATION_FEATURES_NEAREST}) {
      Utils.setProcessingMode(type == TRANSFORMATION_FEATURES_BILINEAR ? 1 : 0);
      setTransformationCalculationType(stabilizer, type);
      play("", SMOOTHING_DEFAULT);
      for (int i = 0; i < PATH.length; i++) add(boxes(i), WIDTH, HEIGHT, Image.FORMAT_GRAY8);
      int[][] places = new int[PATH.length][];
      for (int i = 0; i < PATH.length; i++) places[i] = nextPlace(i);
      double left = lengthOf(places) / lengthOf(PATH);
      Check.that(left < 0.5, "type " + type + " leaves " + left + " of the shake");
    }
    setTransformationCalculationType(stabilizer, TRANSFORMATION_PHASE_CORRELATION);
  }

  static void testAFrameOfAnotherSizeBlocksEverythingUntilClear() {
    play("aa", SMOOTHING_DEFAULT);
    add(noise(64, 1), 8, 8, Image.FORMAT_GRAY8);
    Check.equal(null, nextImage(frame(0, 'a'), WIDTH, HEIGHT, Image.FORMAT_GRAY8));
    Check.equal(0, getStableRect(stabilizer, new int[4]));
    play("aa", SMOOTHING_DEFAULT);
    checkSteady(0, 1);
  }

  static void testEveryFormatAndTinySizeGivesBackAnUncroppedFrameOrNothing() {
    Set<Integer> refused = Set.of(3, Image.FORMAT_GRAY32, Image.FORMAT_YUV2, Image.FORMAT_YV16);
    setSmoothingType(stabilizer, SMOOTHING_NONE);
    for (int format = 0; format < 16; format++) {
      for (int[] size : new int[][] {{1, 1}, {1, 6}, {2, 2}, {3, 3}, {7, 5}, {33, 17}}) {
        int width = size[0];
        int height = size[1];
        byte[] pixels = randomPicture(width, height, format);
        clear(stabilizer);
        setStableImageSize(stabilizer, width, height);
        add(pixels, width, height, format);
        byte[] stable = nextImage(pixels, width, height, format);
        if (stable == null && width < 4)
          continue;
        Check.equal(refused.contains(format) ? null : pixels, stable);
      }
    }
  }
}
