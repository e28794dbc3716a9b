// A UART receiver, 8 data bits, one stop bit, 217 clocks per bit: a
// two-stage synchroniser, a clock counter, a bit index, the data register
// and a controller of five states.
module uart_rx #(parameter CLKS_PER_BIT = 217) (
    input  wire       clk,
    input  wire       rx_serial,
    output wire       rx_dv,
    output wire [7:0] rx_byte
);
  localparam IDLE = 3'd0, START = 3'd1, DATA = 3'd2, STOP = 3'd3, CLEANUP = 3'd4;

  reg       rx_meta = 1'b1;
  reg       rx_sync = 1'b1;
  reg [7:0] clk_count = 8'd0;
  reg [2:0] bit_index = 3'd0;
  reg [7:0] data = 8'd0;
  reg       dv = 1'b0;
  reg [2:0] state = IDLE;

  always @(posedge clk) begin
    rx_meta <= rx_serial;
    rx_sync <= rx_meta;
    case (state)
      IDLE: begin
        dv <= 1'b0;
        clk_count <= 8'd0;
        bit_index <= 3'd0;
        if (rx_sync == 1'b0) state <= START;
      end
      START: begin
        if (clk_count == (CLKS_PER_BIT - 1) / 2) begin
          clk_count <= 8'd0;
          state <= rx_sync == 1'b0 ? DATA : IDLE;
        end else begin
          clk_count <= clk_count + 8'd1;
        end
      end
      DATA: begin
        if (clk_count < CLKS_PER_BIT - 1) begin
          clk_count <= clk_count + 8'd1;
        end else begin
          clk_count <= 8'd0;
          data[bit_index] <= rx_sync;
          if (bit_index < 3'd7) bit_index <= bit_index + 3'd1;
          else begin
            bit_index <= 3'd0;
            state <= STOP;
          end
        end
      end
      STOP: begin
        if (clk_count < CLKS_PER_BIT - 1) begin
          clk_count <= clk_count + 8'd1;
        end else begin
          dv <= 1'b1;
          clk_count <= 8'd0;
          state <= CLEANUP;
        end
      end
      CLEANUP: begin
        state <= IDLE;
        dv <= 1'b0;
      end
      default: state <= IDLE;
    endcase
  end

  assign rx_dv = dv;
  assign rx_byte = data;
endmodule
